"""Builds the extension enzolt._engine with the project's CMake (the module's
target only, for the interpreter running this) and puts it beside the
package's Python files; the metadata is in pyproject.toml.

CMAKE_BUILD_PARALLEL_LEVEL sets the number of compile jobs (default: the
number of processors); ENZOLT_CMAKE_ARGS adds arguments to the configure step."""

import glob
import os
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


class BuildWithCMake(build_ext):
    def build_extension(self, ext):
        build_dir = os.path.join(os.path.abspath(self.build_temp), "cmake")
        configure = [
            "cmake",
            "-S",
            ROOT,
            "-B",
            build_dir,
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DENZOLT_PYTHON=ON",
            "-DENZOLT_TESTS=OFF",
            # The same code as the program's build, without its debugging symbols.
            "-DCMAKE_SHARED_LINKER_FLAGS=-s",
            "-DCMAKE_MODULE_LINKER_FLAGS=-s",
            "-DCMAKE_EXE_LINKER_FLAGS=-s",
        ]
        try:
            import pybind11  # a pip-installed pybind11 brings its CMake files

            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        configure += shlex.split(os.environ.get("ENZOLT_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", build_dir, "--target", "enzolt_python", "-j", jobs], check=True)
        package = os.path.join(build_dir, "python", "enzolt")
        built = glob.glob(os.path.join(package, "_engine*"))
        if len(built) != 1:
            sys.exit(f"the CMake build left {len(built)} extensions in {package} (the configure step says why)")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)
        # The expression compiler that the model builder runs.
        shutil.copy2(os.path.join(package, "enzolt-udf"), os.path.join(os.path.dirname(target), "enzolt-udf"))


setup(
    ext_modules=[Extension("enzolt._engine", sources=[])],
    cmdclass={"build_ext": BuildWithCMake},
    # Not build/: that is where the project's own CMake build usually lies.
    options={"build": {"build_base": "build-wheel"}},
)
