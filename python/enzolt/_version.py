# The package's version: the program's release 2.08.
__version__ = "2.8"
