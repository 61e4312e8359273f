"""Loaded by the Python test scripts of the Windows build (scripts/windows/ctest.sh puts this folder on
PYTHONPATH): a Windows program they start runs under the emulator CTest uses for the Windows build, so the
scripts run unchanged against the .exe files they are given."""
import os
import subprocess

_emulator = os.environ.get("QUILLON_EMULATOR")
_popen_init = subprocess.Popen.__init__


def _init(self, args, *rest, **named):
    if _emulator and isinstance(args, (list, tuple)) and args and str(args[0]).lower().endswith(".exe"):
        args = [_emulator, *args]
    _popen_init(self, args, *rest, **named)


subprocess.Popen.__init__ = _init
