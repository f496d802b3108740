#!/usr/bin/env python3
"""qmllint over every QML file of the program, failing on the warnings that point at real faults.

Usage: lint.py QMLPLUGINDUMP QMLLINT PLUGIN OUT_DIR SRC_DIR

The program registers its QML types from C++ at start-up, so qmllint has no description of the modules
"Quorin", "Quorin.Platform", "Quorin.Solution" and "Quorin.Scale". PLUGIN runs the program's registration; qmlplugindump loads it
and writes that description into OUT_DIR, and qmllint reads it from there.

A run fails on unqualified access (a name the file does not declare, reached through a context or a parent
scope), unknown types, unknown properties and failed imports. qmllint 6.4 also reports things that are not
faults here (a string bound to a QString, Qt.size() to a QSize, Qt.callLater "may not be a method", Debian's
graphical effects lacking a private type file): those are printed as notes and do not fail the run.
"""
import json
import os
import re
import shutil
import subprocess
import sys

FATAL = [
    r"^Unqualified access",
    r"was not found\. Did you add all import paths\?",
    r"is used but it is not resolved",
    r"not found on type",
    r"^No type found for property",
    r"^Binding assigned to .*, but no property .* exists",
    r"^Failed to import",
    r"^Ambiguous type",
    r"^Type .* not declared as singleton",
]
# Known false reports of qmllint 6.4, or of the distribution's packages rather than of our files.
BENIGN = [
    r"^Cannot assign binding of type (string|QString) to (QString|string)$",
    r"^Cannot assign binding of type QSizeF to QSize$",
    r"^Property \"callLater\" is a QJSValue property",
    r"^Warnings occurred while importing module \"Qt5Compat\.GraphicalEffects\"",
    r"^QML types file does not exist: .*/Qt5Compat/GraphicalEffects/private/plugins\.qmltypes",
]


def strip_dump(path):
    """Drops QML-file types from the dump and gives C++ types the revision of version 1.0.

    The theme singleton is registered from a QML file; the lint reads that file itself (through the qmldir), so
    the dump's second, incomplete copy would make the type ambiguous. Types registered from C++ without a revision
    are dumped as revision 0 although they export version 1.0, which qmllint reports for every one of them;
    revision 1.0 is (1 << 8) | 0 = 256.
    """
    kept, block = [], None
    for line in open(path, encoding="utf-8").read().split("\n"):
        if block is None and line == "    Component {":
            block = [line]
        elif block is not None:
            block.append(line)
            if line == "    }":
                if not any(l.strip() == "isComposite: true" for l in block):
                    kept.extend(block)
                block = None
        else:
            kept.append(line)
    text = re.sub(r"exportMetaObjectRevisions: \[([0, ]+)\]",
                  lambda m: "exportMetaObjectRevisions: [" + ", ".join("256" for _ in m.group(1).split(",")) + "]",
                  "\n".join(kept))
    open(path, "w", encoding="utf-8").write(text)


def dump_modules(dump, plugin, out):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    home = os.path.join(out, "home")
    for key, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime")):
        env[key] = os.path.join(home, sub)
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    shutil.rmtree(os.path.join(out, "Quorin"), ignore_errors=True)
    name = os.path.basename(plugin)
    name = re.sub(r"^lib|\.so$", "", name)
    for uri in ("Quorin", "Quorin.Platform", "Quorin.Solution", "Quorin.Scale"):
        folder = os.path.join(out, *uri.split("."))
        os.makedirs(folder, exist_ok=True)
        os.symlink(plugin, os.path.join(folder, os.path.basename(plugin)))
        with open(os.path.join(folder, "qmldir"), "w") as f:
            f.write(f"module {uri}\nplugin {name}\n")
        types = os.path.join(folder, "plugins.qmltypes")
        with open(types, "w") as f:
            run = subprocess.run([dump, "-noinstantiate", "-nonrelocatable", "-noforceqtquick", uri, "1.0", out],
                                 stdout=f, stderr=subprocess.PIPE, text=True, env=env)
        if run.returncode != 0:
            sys.stderr.write(run.stderr)
            sys.exit(f"qmlplugindump failed for {uri}")
        strip_dump(types)
        extra = "singleton S 1.0 S.qml\n" if uri == "Quorin" else ""
        with open(os.path.join(folder, "qmldir"), "w") as f:
            f.write(f"module {uri}\ntypeinfo plugins.qmltypes\n{extra}depends QtQuick\n")


def copy_tree(src, out):
    """The files are linted in a copy of the tree. Screens import the shared folder "components" by its path, and
    there the theme must be the same singleton as in the module, which only a qmldir can say. The program has no
    qmldir there (a folder with one offers only the types it lists)."""
    tree = os.path.join(out, "src")
    shutil.rmtree(tree, ignore_errors=True)
    shutil.copytree(src, tree, ignore=shutil.ignore_patterns("*.cpp", "*.h", "CMakeLists.txt"))
    shutil.copy(os.path.join(src, "components", "S.qml"), os.path.join(out, "Quorin", "S.qml"))
    components = os.path.join(tree, "components")
    lines = ["singleton S 1.0 S.qml"]
    for f in sorted(os.listdir(components)):
        if f.endswith(".qml") and f != "S.qml":
            lines.append(f"{f[:-4]} 1.0 {f}")
    with open(os.path.join(components, "qmldir"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return tree


def outer_id(path, warning, cache={}):
    """True for "Unqualified access" to an id of the same file from inside one of its components (a delegate, a
    Component). The Qt 6.4 runtime resolves those; the pragma that tells qmllint so (ComponentBehavior: Bound)
    makes that runtime refuse to create the delegates. Every other unqualified name (a context property, a model
    role reached without a required property) stays a fault."""
    if warning.get("message", "").strip() != "Unqualified access":
        return False
    if path not in cache:
        text = open(path, encoding="utf-8").read()
        cache[path] = (text.split("\n"), set(re.findall(r"\bid:\s*([A-Za-z_]\w*)", text)))
    lines, ids = cache[path]
    line, column = warning.get("line", 0), warning.get("column", 0)
    if not 0 < line <= len(lines):
        return False
    name = re.match(r"[A-Za-z_]\w*", lines[line - 1][column - 1:])
    return bool(name) and name.group(0) in ids


def main():
    dump, lint, plugin, out, src = sys.argv[1:6]
    os.makedirs(out, exist_ok=True)
    dump_modules(dump, os.path.abspath(plugin), out)
    tree = copy_tree(src, out)
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(tree) for f in fs if f.endswith(".qml"))
    faults = notes = 0
    for path in files:
        run = subprocess.run([lint, "-I", out, "--json", "-", path], capture_output=True, text=True)
        try:
            report = json.loads(run.stdout)
        except json.JSONDecodeError:
            print(f"{path}: qmllint gave no report\n{run.stdout}{run.stderr}")
            faults += 1
            continue
        shown = os.path.relpath(path, tree)
        for entry in report.get("files", []):
            if not entry.get("success", True) and not entry.get("warnings"):
                print(f"src/{shown}: qmllint could not read the file")
                faults += 1
            for w in entry.get("warnings", []):
                message = w.get("message", "").strip()
                where = f"src/{shown}:{w.get('line', 0)}:{w.get('column', 0)}"
                if any(re.search(p, message) for p in BENIGN) or outer_id(path, w):
                    notes += 1
                    continue
                if any(re.search(p, message) for p in FATAL):
                    print(f"{where}: {message}")
                    faults += 1
                else:
                    print(f"{where}: note: {message}")
                    notes += 1
    print(f"qmllint: {len(files)} files, {faults} faults, {notes} notes (not failing)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
