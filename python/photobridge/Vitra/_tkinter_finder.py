"""Tells the photo bridge where tkinter's extension module file is.

Importing tkinter's extension module here also keeps that file (and the Tcl
and Tk libraries it brings) loaded for the life of the process."""

import _tkinter

TKINTER_LIB = _tkinter.__file__
