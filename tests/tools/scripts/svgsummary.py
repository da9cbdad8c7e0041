"""Summary of an enzolt-plot chart read with a standard XML parser: panels,
paths with their point counts, dots of lone points, legend entries, axis
labels, tick labels.
Fails (exit status 1) when the file is not well-formed XML."""
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"


def text_of(el):
    return "".join(el.itertext())


def main(path):
    root = ET.parse(path).getroot()
    if root.tag != NS + "svg":
        raise SystemExit("root element is not svg")
    out = ["svg %s x %s" % (root.get("width"), root.get("height"))]
    for panel in root.iter(NS + "g"):
        if panel.get("class") != "panel":
            continue
        out.append("panel %s" % panel.get("data-panel"))
        for el in panel.iter():
            cls = el.get("class")
            if el.tag == NS + "text" and cls in ("panel-title", "x-label", "y-label", "legend-entry", "no-data"):
                out.append("  %s: %s" % (cls, text_of(el)))
            if el.tag == NS + "g" and cls in ("x-ticks", "y-ticks"):
                labels = [text_of(t) for t in el.iter(NS + "text")]
                out.append("  %s: %s" % (cls, " ".join(labels)))
            if el.tag == NS + "circle" and cls == "lone-point":
                out.append("  lone point")
            if el.tag == NS + "path" and cls == "series":
                d = el.get("d")
                points = len(re.findall(r"[ML]-?[0-9.]+,-?[0-9.]+", d))
                out.append("  path block %s column %s (%s): %d points, %d stretches, says %s" % (
                    el.get("data-block"), el.get("data-column"), el.get("data-title"),
                    points, d.count("M"), el.get("data-points")))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
