#!/usr/bin/env python3
"""Checks JSON Lines reports of the mirelle tool against its JSON Schema.

Usage: validate_reports.py SCHEMA REPORTS.jsonl...
Every line of every file must be one JSON object valid under SCHEMA; the
reasons are printed for those that are not. Exit status 0 when all are.
"""
import json
import sys

import jsonschema


def main(argv):
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    failures = 0
    for name in argv[2:]:
        with open(name, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                try:
                    report = json.loads(line)
                except ValueError as error:
                    print(f"{name}:{number}: not JSON: {error}")
                    failures += 1
                    continue
                for error in validator.iter_errors(report):
                    path = "/".join(str(p) for p in error.absolute_path)
                    print(f"{name}:{number}: /{path}: {error.message}")
                    failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
