"""Where no Vitra package provides Vitra._tkinter_finder, provides a
stand-in for it: the module Vitra._photobridge imports to learn where
tkinter's extension module file is.

That module belongs to the Vitra package, so no file of ours may carry its
name.  The .pth file beside this module imports it when the interpreter
starts, and the finder it appends to sys.meta_path is asked only after
every other finder has failed: wherever the real package provides the
module, the real one is imported."""

import sys

NAME = "Vitra._tkinter_finder"


class StandInLoader:
    @staticmethod
    def create_module(spec):
        return None

    @staticmethod
    def exec_module(module):
        # Importing tkinter's extension module also keeps that file (and the
        # Tcl and Tk libraries it brings) loaded for the life of the process.
        import _tkinter
        module.TKINTER_LIB = _tkinter.__file__


class StandInFinder:
    @staticmethod
    def find_spec(fullname, path=None, target=None):
        if fullname != NAME:
            return None
        from importlib.machinery import ModuleSpec
        return ModuleSpec(fullname, StandInLoader)


sys.meta_path.append(StandInFinder)
