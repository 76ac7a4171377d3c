"""Runs inside the interpreter under test: imports the probe module named on
the command line, calls each of its check_* functions, and prints a JSON
object mapping each name to None (passed) or the failure's traceback."""

import importlib
import json
import sys
import traceback


def main():
    probe = importlib.import_module(sys.argv[1])
    outcomes = {}
    for name, check in list(vars(probe).items()):
        if name.startswith("check_"):
            try:
                check()
                outcomes[name] = None
            except BaseException:
                outcomes[name] = traceback.format_exc()
    json.dump(outcomes, sys.stdout)


main()
