#!/usr/bin/env python3
"""Prints one line "<key> <file>" for each source file read from standard input (one path a line).

    printf '%s\\n' src/a.cpp ... | python3 scripts/tidy_keys.py build/x64 "<salt>"

The key is a digest of everything clang-tidy's result for that file depends on: the salt (the tool's
version, its configuration and its arguments), every compile command of the file in the build folder's
compile_commands.json, and the contents of every file its objects read as the compiler last recorded them
(ninja's dependency log: the source, our headers and the system's). Two passes that see the same key give
the same findings, so scripts/test.sh skips a file whose key the last clean pass recorded. A file whose
objects have no recorded dependencies (not built yet) gets the key "unknown", which matches no record.
"""
import hashlib
import json
import pathlib
import re
import shlex
import subprocess
import sys

OUTPUT = re.compile(r"(?:^|\s)-o\s+(\S+)")


def dependencies(build: pathlib.Path) -> dict:
    """Each object's recorded inputs (paths as ninja prints them, relative to the build folder)."""
    text = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout
    deps, current = {}, None
    for line in text.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            name, _, state = line.partition(": #deps")
            # A stale record (the object changed after it) says nothing about today's inputs.
            current = deps.setdefault(name, []) if "(VALID)" in state else None
        elif current is not None:
            current.append(line.strip())
    return deps


def main() -> int:
    build = pathlib.Path(sys.argv[1]).resolve()
    salt = sys.argv[2]
    commands = {}
    for entry in json.loads((build / "compile_commands.json").read_text()):
        commands.setdefault(entry["file"], []).append(entry)
    deps = dependencies(build)
    digests = {}

    def digest(path: str) -> str:
        if path not in digests:
            full = build / path
            digests[path] = hashlib.sha1(full.read_bytes()).hexdigest() if full.is_file() else "missing"
        return digests[path]

    for source in (line.strip() for line in sys.stdin):
        if not source:
            continue
        entries = commands.get(source, [])
        inputs = set()
        known = bool(entries)
        for entry in entries:
            command = entry.get("command") or shlex.join(entry.get("arguments", []))
            found = OUTPUT.search(command)
            recorded = deps.get(found.group(1)) if found else None
            if recorded is None:
                known = False
                break
            inputs.update(recorded)
        if not known:
            print("unknown", source)
            continue
        key = hashlib.sha1(salt.encode())
        for entry in sorted(entries, key=lambda e: e.get("command", "")):
            key.update(json.dumps(entry, sort_keys=True).encode())
        key.update(digest(source).encode())
        for path in sorted(inputs):
            key.update(f"\n{path} {digest(path)}".encode())
        print(key.hexdigest(), source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
