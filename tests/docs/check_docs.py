#!/usr/bin/python3
"""Fails when a document says something about the repository that is no longer so: a generated
page that differs from what its source gives, or a path named in README.md or docs/ that does not
exist.

    check_docs.py REPOSITORY
"""
import glob
import os
import re
import subprocess
import sys

# Top-level folders whose paths the documents name; a path under build/ is made by the build.
REPOSITORY_FOLDERS = ("src", "tests", "bench", "docs", "packaging", "tools", "debian", "fuzz", ".ci")


def named_paths(text, page_dir, root):
    """Paths named in `code` spans and as link or image targets, relative to the repository."""
    found = set()
    for span in re.findall(r"`([^`\s]+)`", text):
        if span.split("/", 1)[0] in REPOSITORY_FOLDERS and "/" in span:
            found.add(span)
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if not re.match(r"[a-z]+:", target) and not target.startswith("#"):
            found.add(os.path.relpath(os.path.join(page_dir, target.split("#")[0]), root))
    return found


def missing_paths(root):
    pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    missing = []
    for page in pages:
        with open(page, encoding="utf-8") as stream:
            text = stream.read()
        for path in sorted(named_paths(text, os.path.dirname(page), root)):
            if not glob.glob(os.path.join(root, path)):
                missing.append(f"{os.path.relpath(page, root)} names {path}, which does not exist")
    return missing


def stale_pages(root):
    check = subprocess.run(
        ["/usr/bin/python3", os.path.join(root, "bench", "plot_results.py"),
         os.path.join(root, "docs", "performance.csv"), "--check", os.path.join(root, "docs", "performance.md")],
        capture_output=True, text=True, check=False)
    return [] if check.returncode == 0 else [check.stderr.strip() or "docs/performance.md is stale"]


def main():
    root = os.path.abspath(sys.argv[1])
    problems = stale_pages(root) + missing_paths(root)
    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print("docs: the performance page matches docs/performance.csv; every path README.md and docs/ name exists")


if __name__ == "__main__":
    main()
