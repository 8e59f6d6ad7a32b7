#!/usr/bin/python3
"""A read-only FUSE view of a folder whose reads of files named lento* block
for a long time, as a network share that stopped answering does.

    slowfs.py SOURCE MOUNTPOINT SECONDS
"""
import errno
import os
import sys
import time

try:
    from fusepy import FUSE, FuseOSError, Operations  # Debian's python3-fusepy
except ImportError:
    from fuse import FUSE, FuseOSError, Operations


class SlowFolder(Operations):
    def __init__(self, source, seconds):
        self.source = source
        self.seconds = seconds

    def _path(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._path(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        keys = ("st_mode", "st_size", "st_mtime", "st_atime", "st_ctime",
                "st_nlink", "st_uid", "st_gid")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._path(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        if os.path.basename(path).startswith("lento"):
            time.sleep(self.seconds)
        os.lseek(fh, offset, os.SEEK_SET)
        return os.read(fh, size)

    def release(self, path, fh):
        os.close(fh)
        return 0


if __name__ == "__main__":
    FUSE(SlowFolder(sys.argv[1], float(sys.argv[3])), sys.argv[2],
         foreground=True, nothreads=False, ro=True, direct_io=True)
