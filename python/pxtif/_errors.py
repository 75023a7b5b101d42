"""The exceptions of pxtif: every failure is a TiffError, and also the standard exception Python
has for its kind, so that ``except FileNotFoundError`` works as it does with ``open``."""

from __future__ import annotations

import errno
import os


class TiffError(Exception):
    """A TIFF file could not be read or written.

    ``code`` is the filter's result code (a negative number, or 0 for "not found"; 1 when the
    failure was found before the filter was asked) and ``path`` the file concerned.
    """

    def __init__(self, message: str, *, code: int = 1, path: str | None = None) -> None:
        super().__init__(message)
        self.code = code
        self.path = path

    def __str__(self) -> str:
        return str(self.args[0]) if self.args else ""


class TiffFileNotFoundError(TiffError, FileNotFoundError):
    """The file, or the folder it is to be written in, does not exist."""


class TiffPermissionError(TiffError, PermissionError):
    """The file may not be read, or its folder not written."""


class TiffIsADirectoryError(TiffError, IsADirectoryError):
    """The path names a folder."""


class TiffValueError(TiffError, ValueError):
    """An argument is not one pxtif takes (a compression name, an array's shape, ...)."""


class TiffIndexError(TiffError, IndexError):
    """There is no such page."""


class TiffMemoryError(TiffError, MemoryError):
    """The page is larger than pxtif holds in memory."""


def _file_error(path: str, writing: bool) -> tuple[type[TiffError], int] | None:
    """The standard error of an unreadable file, or an unwritable place for one."""
    if writing:
        folder = os.path.dirname(path) or "."
        if os.path.isdir(path):
            return TiffIsADirectoryError, errno.EISDIR
        if not os.path.isdir(folder):
            return TiffFileNotFoundError, errno.ENOENT
        if not os.access(folder, os.W_OK | os.X_OK):
            return TiffPermissionError, errno.EACCES
        if os.path.exists(path) and not os.access(path, os.W_OK):
            return TiffPermissionError, errno.EACCES
        return None
    try:
        os.stat(path)
    except FileNotFoundError:
        return TiffFileNotFoundError, errno.ENOENT
    except PermissionError:
        return TiffPermissionError, errno.EACCES
    except OSError:
        return None
    if os.path.isdir(path):
        return TiffIsADirectoryError, errno.EISDIR
    if not os.access(path, os.R_OK):
        return TiffPermissionError, errno.EACCES
    return None


def failure(kind: str, message: str, code: int, path: str | None) -> TiffError:
    """The exception for a failure the extension reports (kind: reading, writing, argument, page,
    memory)."""
    cls: type[TiffError] = TiffError
    number = None
    if kind == "argument":
        cls = TiffValueError
    elif kind == "page":
        cls = TiffIndexError
    elif kind == "memory":
        cls = TiffMemoryError
    elif path is not None:
        found = _file_error(path, writing=kind == "writing")
        if found is not None:
            cls, number = found
    error = cls(message, code=code, path=path)
    if isinstance(error, OSError):
        error.errno = number
        error.strerror = os.strerror(number) if number is not None else None
        error.filename = path
    return error


for _error in (TiffError, TiffFileNotFoundError, TiffPermissionError, TiffIsADirectoryError, TiffValueError,
               TiffIndexError, TiffMemoryError):
    _error.__module__ = "pxtif"
