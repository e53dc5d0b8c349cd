#!/usr/bin/env python3
"""Checks that every test of a GoogleTest suite carries the labels, environment and time limit its
program was registered with: CTest's own listing of the build against what the CMake files asked for. And that
every test's name is valid UTF-8 with no character XML forbids: a case listed by its raw bytes once
made `ctest -N` unreadable as UTF-8 and a JUnit report (`ctest --output-junit`) invalid XML.

The properties travel from the CMake files through test discovery to CTest; a list-valued one (two
labels, two variables) once came apart on the way without a word, so a test lost its label "slow"
and another its temporary directory.

Usage: check_test_properties.py BUILD_DIR EXPECTED_TSV
EXPECTED_TSV has one line a test program: name, labels, environment (each ;-separated), time limit.
"""
import json
import subprocess
import sys
from pathlib import Path


def expected_properties(tsv):
    expected = {}
    for line in Path(tsv).read_text(encoding="utf-8").splitlines():
        program, labels, environment, timeout = line.split("\t")
        expected[program] = {
            "LABELS": sorted(filter(None, labels.split(";"))),
            "ENVIRONMENT": sorted(filter(None, environment.split(";"))),
            "TIMEOUT": float(timeout) if timeout else None,
        }
    return expected


def listed_tests(build_dir):
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    for test in json.loads(listing)["tests"]:
        command = test.get("command", [""])
        # The suites' tests run their program with this flag; other tests that start a test program
        # (at another scale factor, say) are registered one by one and carry their own properties.
        if "--gtest_also_run_disabled_tests" not in command:
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        yield test["name"], Path(command[0]).name, {
            "LABELS": sorted(properties.get("LABELS", [])),
            "ENVIRONMENT": sorted(properties.get("ENVIRONMENT", [])),
            "TIMEOUT": properties.get("TIMEOUT"),
        }


def unreadable_names(build_dir):
    """The lines of CTest's listing whose test name is not UTF-8 or holds a control character
    that XML 1.0 does not allow (all below U+0020 but tab, line feed and carriage return)."""
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only"],
                             check=True, capture_output=True).stdout
    for line in listing.split(b"\n"):
        try:
            text = line.decode("utf-8")
        except UnicodeDecodeError:
            yield f"test name is not UTF-8: {line!r}"
            continue
        if any(ord(c) < 0x20 and c not in "\t\n\r" for c in text):
            yield f"test name holds a control character XML forbids: {text!r}"


def main():
    build_dir, tsv = sys.argv[1:3]
    expected = expected_properties(tsv)
    checked = dict.fromkeys(expected, 0)
    failures = list(unreadable_names(build_dir))
    for name, program, actual in listed_tests(build_dir):
        if program not in expected:
            continue
        checked[program] += 1
        if actual != expected[program]:
            failures.append(f"{name} ({program}): {actual}, registered with {expected[program]}")
    failures += [f"{program}: no test of it is listed" for program, count in checked.items() if count == 0]
    if not expected:
        failures.append(f"{tsv} names no test program")
    for failure in failures:
        print(failure)
    print(f"{sum(checked.values())} tests of {len(checked)} programs checked, {len(failures)} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
