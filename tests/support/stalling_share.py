#!/usr/bin/python3
"""A folder mounted through FUSE that behaves like a network share that stops answering.

    stalling_share.py BACKING MOUNTPOINT STALL_FLAG

Everything is passed through to BACKING. While the file STALL_FLAG exists (it lies outside the
mount), every write blocks in the kernel until the flag is removed, as a write to a share whose
server has gone quiet. When the flag file holds the word "all", looking a name up (other than the
share's own folder) and creating a file block as well. Runs in the foreground until unmounted.
"""

import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class StallingShare(Operations):
    def __init__(self, backing, flag):
        self.backing = backing
        self.flag = flag

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def _wait_while_stalled(self):
        while os.path.exists(self.flag):
            time.sleep(0.02)

    def _stalls_all(self):
        try:
            with open(self.flag) as f:
                return f.read().strip() == "all"
        except OSError:
            return False

    def _wait_while_all_stalled(self):
        while self._stalls_all():
            time.sleep(0.02)

    def getattr(self, path, fh=None):
        if path != "/":
            self._wait_while_all_stalled()
        try:
            st = os.lstat(self._path(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        keys = ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime", "st_ctime")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def unlink(self, path):
        os.unlink(self._path(path))

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def create(self, path, mode, fi=None):
        self._wait_while_all_stalled()
        return os.open(self._path(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        self._wait_while_stalled()
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
                "f_frsize", "f_namemax")
        return {k: getattr(st, k) for k in keys}


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    backing, mountpoint, flag = sys.argv[1:]
    # Single-threaded and without the kernel's write cache, so a write really waits for us.
    FUSE(StallingShare(backing, flag), mountpoint, foreground=True, nothreads=True, direct_io=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
