#!/usr/bin/env python3
"""Checks that includes run only downwards between the program's rooms and
that no two headers include each other in a circle.

Rooms, each allowed to use the ones listed for it:
  app/                 everything below
  selection/           state/, diagram/templates/, diagram/records.h, platform/workbook/
  diagram/             state/, diagram/templates/, platform/ternary/, platform/workbook/, platform/files/
  diagram/templates/   diagram/records.h only
  state/               platform/workbook/
  platform/workbook/   nothing of the program's own
  platform/ternary/    platform/files/
  platform/files/      nothing of the program's own
tools/, bench/ and tests/ may use anything.
"""
import os
import re
import sys

ALLOWED = {
    "app": {"app", "selection", "diagram", "diagram/templates", "state", "platform/workbook", "platform/ternary",
            "platform/files"},
    "selection": {"selection", "state", "diagram/templates", "diagram/records.h", "platform/workbook"},
    "diagram": {"diagram", "state", "diagram/templates", "platform/ternary", "platform/workbook", "platform/files"},
    "diagram/templates": {"diagram/templates", "diagram/records.h"},
    "state": {"state", "platform/workbook"},
    "platform/workbook": {"platform/workbook"},
    "platform/ternary": {"platform/ternary", "platform/files"},
    "platform/files": {"platform/files"},
}
FREE = ("tools/", "bench/", "tests/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_of(path):
    """The most specific room a repository path belongs to."""
    best = None
    for room in ALLOWED:
        if path.startswith(room + "/") and (best is None or len(room) > len(best)):
            best = room
    return best


def allowed(room, target):
    for r in ALLOWED[room]:
        if target == r or target.startswith(r + "/"):
            return True
    return False


def main(root):
    sources = []
    for top in list(ALLOWED) + [f.rstrip("/") for f in FREE]:
        base = os.path.join(root, top)
        for dirpath, _, files in os.walk(base):
            for f in files:
                if f.endswith((".h", ".cpp")):
                    sources.append(os.path.relpath(os.path.join(dirpath, f), root))
    sources = sorted(set(sources))
    problems = []
    graph = {}
    for src in sources:
        with open(os.path.join(root, src), encoding="utf-8", errors="replace") as fh:
            targets = INCLUDE.findall(fh.read())
        own = [t for t in targets if os.path.exists(os.path.join(root, t))]
        graph[src] = own
        if src.startswith(FREE):
            continue
        room = room_of(src)
        if room is None:
            problems.append(f"{src}: lies in no known room")
            continue
        for t in own:
            if not allowed(room, t):
                problems.append(f"{src}: includes {t}, which {room}/ may not use")
    # Circles among the program's own files.
    state = {}

    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == 1:
                problems.append("circle of includes: " + " -> ".join(stack[stack.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2

    for node in graph:
        if node not in state:
            visit(node, [])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
