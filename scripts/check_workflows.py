#!/usr/bin/env python3
"""Checks the GitHub Actions workflows of the repository as far as it can be done without running them.

  check_workflows.py [ROOT]

- every .github/workflows/*.yml parses as YAML (a repeated key is an error) and has the keys GitHub
  Actions expects, each action pinned to a release or a commit;
- every script and repository path that a step names, and that the Windows scripts it runs name,
  exists; every -D option given to the configure of this tree is defined by its CMake files;
- the Windows workflow's run lines are, in order, the commands of the marked steps in
  docs/windows.md, and every version the workflow or scripts/windows/versions.cmd pins is named
  there; the Linux workflow runs the README's test command.
Prints one line per workflow and exits 1 with the problems listed when there are any.
"""

import glob
import os
import re
import sys

import yaml

TOP_KEYS = {"name", "run-name", "on", "permissions", "env", "defaults", "concurrency", "jobs"}
EVENTS = {
    "push", "pull_request", "pull_request_target", "workflow_dispatch", "workflow_call", "schedule",
    "release", "create", "delete", "merge_group", "workflow_run", "repository_dispatch", "page_build",
}
JOB_KEYS = {
    "name", "needs", "permissions", "if", "runs-on", "environment", "concurrency", "outputs", "env",
    "defaults", "steps", "timeout-minutes", "strategy", "continue-on-error", "container", "services",
    "uses", "with", "secrets",
}
STEP_KEYS = {"id", "if", "name", "uses", "run", "shell", "with", "env", "continue-on-error",
             "timeout-minutes", "working-directory"}
SHELLS = {"bash", "pwsh", "python", "sh", "cmd", "powershell"}
# owner/repo[/path]@vX.Y.Z or @<40 hex digits>: a moving tag (v4, main) is not pinned.
PINNED_ACTION = re.compile(r"^[\w.-]+/[\w.-]+(/[\w./-]+)?@(v\d+\.\d+\.\d+|[0-9a-f]{40})$")
DOC_START = "<!-- the steps of .github/workflows/windows.yml -->"
DOC_END = "<!-- end of the steps -->"


class UniqueKeyLoader(yaml.SafeLoader):
    """A mapping that names a key twice is an error (GitHub refuses such a file; PyYAML keeps the last)."""

    def construct_mapping(self, node, deep=False):
        seen = set()
        for key_node, _ in node.value:
            key = self.construct_object(key_node, deep=deep)
            if key in seen:
                raise yaml.constructor.ConstructorError(
                    None, None, f"key {key!r} is repeated", key_node.start_mark)
            seen.add(key)
        return super().construct_mapping(node, deep)


def load_workflow(path):
    with open(path, encoding="utf-8") as f:
        data = yaml.load(f, Loader=UniqueKeyLoader)
    # YAML 1.1 reads the bare key `on` as true.
    if isinstance(data, dict) and True in data:
        data["on"] = data.pop(True)
    return data


def known_keys(where, mapping, allowed, problems):
    """False when `mapping` is not a mapping; every key it has that `allowed` lacks is a problem."""
    if not isinstance(mapping, dict):
        problems.append(f"{where}: not a mapping")
        return False
    problems += [f"{where}: unknown key {key!r}" for key in mapping if key not in allowed]
    return True


def check_keys(name, data, problems):
    if not known_keys(name, data, TOP_KEYS, problems):
        return
    for key in ("on", "jobs"):
        if key not in data:
            problems.append(f"{name}: no {key!r}")
    events = data.get("on")
    names = [events] if isinstance(events, str) else list(events or [])
    for event in names:
        if event not in EVENTS:
            problems.append(f"{name}: unknown event {event!r}")
    jobs = data.get("jobs")
    if not isinstance(jobs, dict) or not jobs:
        problems.append(f"{name}: 'jobs' holds no job")
        return
    for job_id, job in jobs.items():
        where = f"{name}: job {job_id}"
        if not known_keys(where, job, JOB_KEYS, problems):
            continue
        needs = job.get("needs", [])
        for need in [needs] if isinstance(needs, str) else needs:
            if need not in jobs:
                problems.append(f"{where}: needs the unknown job {need!r}")
        if "uses" in job:
            continue
        if "runs-on" not in job:
            problems.append(f"{where}: no 'runs-on'")
        if "timeout-minutes" in job and not isinstance(job["timeout-minutes"], int):
            problems.append(f"{where}: 'timeout-minutes' is not a number")
        default_shell = ((job.get("defaults") or {}).get("run") or {}).get("shell") or \
            ((data.get("defaults") or {}).get("run") or {}).get("shell")
        if default_shell is not None and default_shell not in SHELLS:
            problems.append(f"{where}: unknown default shell {default_shell!r}")
        steps = job.get("steps")
        if not isinstance(steps, list) or not steps:
            problems.append(f"{where}: no steps")
            continue
        for index, step in enumerate(steps, 1):
            check_step(f"{where} step {index}", step, problems)


def check_step(where, step, problems):
    if not known_keys(where, step, STEP_KEYS, problems):
        return
    if ("uses" in step) == ("run" in step):
        problems.append(f"{where}: needs exactly one of 'uses' and 'run'")
    if "uses" in step:
        uses = step["uses"]
        if not isinstance(uses, str) or not (uses.startswith("./") or PINNED_ACTION.match(uses)):
            problems.append(f"{where}: action {uses!r} is not pinned to a release (vX.Y.Z) or a commit")
        for key, value in (step.get("with") or {}).items():
            if isinstance(value, (dict, list)):
                problems.append(f"{where}: 'with' value {key!r} is not a plain value")
    if "run" in step and not isinstance(step["run"], str):
        problems.append(f"{where}: 'run' is not text")
    if "shell" in step and step["shell"] not in SHELLS:
        problems.append(f"{where}: unknown shell {step['shell']!r}")


def run_lines(data):
    """The non-empty lines of every run step, in order."""
    lines = []
    for job in (data.get("jobs") or {}).values():
        for step in (job or {}).get("steps") or []:
            if isinstance(step, dict) and isinstance(step.get("run"), str):
                lines += [line.strip() for line in step["run"].splitlines() if line.strip()]
    return lines


def setup_versions(data):
    """What the workflow pins besides its scripts: runner images, container images and setup versions."""
    pinned = []
    for job in (data.get("jobs") or {}).values():
        job = job or {}
        if isinstance(job.get("runs-on"), str):
            pinned.append(job["runs-on"])
        for step in job.get("steps") or []:
            for key, value in ((step or {}).get("with") or {}).items():
                if "version" in key:
                    pinned.append(str(value))
    return pinned


class Tree:
    def __init__(self, root):
        self.root = root
        # The tree's own top-level entries; build trees beside them are outputs, as is build\deploy.
        self.top = {e for e in os.listdir(root) if not e.startswith("build")}
        self.cmake_names = set()
        definition = re.compile(
            r"\b(?:option|find_program|find_path|find_library|find_file)\(\s*([A-Za-z_][A-Za-z0-9_]*)"
            r"|\bset\(\s*([A-Za-z_][A-Za-z0-9_]*)\s[^)]*\bCACHE\b", re.S)
        for folder, subfolders, files in os.walk(root):
            # Build trees (build/, build-asan/, ...) hold CMake's own files, not the tree's.
            subfolders[:] = [d for d in subfolders if not d.startswith((".", "build")) and d != "node_modules"]
            for file in files:
                if file != "CMakeLists.txt" and not file.endswith(".cmake"):
                    continue
                self.read_cmake(os.path.join(folder, file), definition)

    def read_cmake(self, path, definition):
        with open(path, encoding="utf-8") as f:
            for match in definition.finditer(f.read()):
                self.cmake_names.add(match.group(1) or match.group(2))

    def repo_path(self, token):
        """The token as a path of the repository when its first component is one of the tree's top-level
        entries (build outputs such as build\\deploy are not), else None."""
        token = token.strip("\"'")
        token = re.sub(r"^%~dp0", "scripts/windows/", token)
        path = token.replace("\\", "/")
        if not path or path.startswith("/") or re.match(r"^[A-Za-z]:", path) or "%" in path or "://" in path:
            return None
        first = path.split("/", 1)[0]
        return path if first in self.top and first not in {".", ".."} else None

    def exists(self, path):
        return bool(glob.glob(os.path.join(self.root, path)))


def tokens(line):
    return [t for t in re.split(r"[\s=;]+", line) if t]


def check_paths(name, lines, tree, problems, seen):
    """Every repository path the lines name exists; the Windows scripts named are read in turn."""
    for line in lines:
        for token in tokens(line):
            path = tree.repo_path(token)
            if path is None:
                continue
            if not tree.exists(path):
                problems.append(f"{name}: names {path}, which does not exist")
            elif path.endswith((".cmd", ".bat")) and path not in seen:
                seen.add(path)
                script_lines = read_script(os.path.join(tree.root, path))
                check_paths(path, script_lines, tree, problems, seen)
                check_cmake_options(path, script_lines, tree, problems)


def read_script(path):
    """A batch file's commands, with lines continued by ^ joined and comments left out."""
    with open(path, encoding="utf-8") as f:
        text = f.read().replace("\r\n", "\n")
    text = re.sub(r"\^\n\s*", " ", text)
    return [line.strip() for line in text.splitlines()
            if line.strip() and not re.match(r"^(rem\b|::|@echo)", line.strip(), re.I)]


def check_cmake_options(name, lines, tree, problems):
    """The -D options of a configure of this tree (cmake -S .) are ones its CMake files define."""
    for line in lines:
        if not re.match(r'^cmake\s+-S\s+\.\s', line):
            continue
        for option in re.findall(r'-D([A-Za-z_][A-Za-z0-9_]*)(?::[A-Z]+)?=', line):
            if not option.startswith("CMAKE_") and option not in tree.cmake_names:
                problems.append(f"{name}: the CMake option {option} is defined nowhere in the tree")


def doc_steps(doc):
    if DOC_START not in doc or DOC_END not in doc:
        return None
    part = doc.split(DOC_START, 1)[1].split(DOC_END, 1)[0]
    lines = []
    for block in re.findall(r"```bat\n(.*?)```", part, re.S):
        lines += [line.strip() for line in block.splitlines()
                  if line.strip() and not re.match(r"^rem\b", line.strip(), re.I)]
    return lines


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    tree = Tree(root)
    problems = []
    workflows = sorted(glob.glob(os.path.join(root, ".github", "workflows", "*.yml")))
    if not workflows:
        problems.append("no workflow in .github/workflows")
    loaded = {}
    for path in workflows:
        name = os.path.relpath(path, root)
        try:
            data = load_workflow(path)
        except yaml.YAMLError as error:
            problems.append(f"{name}: not valid YAML: {error}")
            continue
        before = len(problems)
        check_keys(name, data, problems)
        if len(problems) == before:
            check_paths(name, run_lines(data), tree, problems, set())
        loaded[os.path.basename(path)] = data

    with open(os.path.join(root, "docs", "windows.md"), encoding="utf-8") as f:
        doc = f.read()
    windows = loaded.get("windows.yml")
    if windows is None:
        problems.append("no .github/workflows/windows.yml")
    else:
        steps = doc_steps(doc)
        if steps is None:
            problems.append("docs/windows.md: the steps of the Windows workflow are not marked")
        elif steps != run_lines(windows):
            problems.append("docs/windows.md and windows.yml name different steps:\n  page:     "
                            + "\n            ".join(steps) + "\n  workflow: "
                            + "\n            ".join(run_lines(windows)))
        pinned = setup_versions(windows)
        versions = os.path.join(root, "scripts", "windows", "versions.cmd")
        if os.path.exists(versions):
            pinned += [value for _, value in re.findall(r"^set (\w+)=(.+?)\s*$", open(versions).read(), re.M)
                       if "%" not in value]
        for value in pinned:
            if value not in doc:
                problems.append(f"docs/windows.md does not name the pinned {value}")
    linux = loaded.get("linux.yml")
    if linux is None:
        problems.append("no .github/workflows/linux.yml")
    else:
        with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
            readme_commands = {line.strip() for block in re.findall(r"```sh\n(.*?)```", f.read(), re.S)
                               for line in block.splitlines()}
        for line in run_lines(linux):
            if line not in readme_commands:
                problems.append(f"linux.yml runs {line!r}, which is not one of the README's commands")

    if problems:
        print("check_workflows: FAILED:\n- " + "\n- ".join(problems), file=sys.stderr)
        return 1
    for path in workflows:
        print(f"ok   {os.path.relpath(path, root)}: well formed, pinned, every path it names exists")
    print("ok   docs/windows.md names the Windows workflow's steps and every version it pins")
    return 0


if __name__ == "__main__":
    sys.exit(main())
