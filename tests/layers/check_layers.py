#!/usr/bin/env python3
"""Fails, naming file and line, when a core source includes a header of a
layer above its own, or of tools/ or python/; or when a companion (the
tools, the Python module) includes a header of the core other than the
engine's interface (engine/) and the model (model/).

Layers, lowest first; base and lsoda are leaves that include neither each
other nor anything else of the core.
Usage: check_layers.py SOURCE_DIR
"""
import os
import re
import sys

LAYERS = ["base", "lsoda", "model", "kinetics", "rates", "steadystate", "columns", "drivers", "report", "engine",
          "batch"]
LEAVES = {"base", "lsoda"}
FORBIDDEN = {"tools", "python", "tests", "bench"}
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
COMPANIONS = ["tools", "python"]
COMPANION_MAY_USE = {"engine", "model"}


def allowed(layer, target):
    if target == layer:
        return True
    if target in FORBIDDEN or target not in LAYERS:
        return False
    if layer in LEAVES:
        return False
    return LAYERS.index(target) < LAYERS.index(layer)


def companion_faults(root):
    """Includes of the companions that reach past engine/ and model/."""
    faults = []
    for top in COMPANIONS:
        for folder, _, names in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m or "/" not in m.group(1):
                            continue
                        target = m.group(1).split("/")[0]
                        if target in LAYERS and target not in COMPANION_MAY_USE:
                            faults.append("%s:%d: %s (a companion) includes %s" %
                                          (os.path.relpath(path, root), number, line.strip(), target))
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    faults = companion_faults(root)
    for layer in LAYERS:
        folder = os.path.join(root, layer)
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    target = m.group(1).split("/")[0]
                    if not allowed(layer, target):
                        faults.append("%s/%s:%d: %s (%s) includes %s" %
                                      (layer, name, number, line.strip(), layer, target))
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) against the layers" % len(faults))
        return 1
    print("includes follow the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
