"""Windows programs under Wine, as the tests run them: started through scripts/wine-run.sh, which makes the prefix
and keeps Wine quiet; the host's files on drive Z:; the code page from the locale Wine starts in."""
import subprocess

# Ending the server waits a bounded while for it (scripts/wine-run.sh --stop).
STOP_TIMEOUT = 60


class Wine:
    codepage_variables = {950: {"LANG": "zh_TW.UTF-8", "LC_ALL": "", "LC_MESSAGES": "C"},
                          932: {"LANG": "ja_JP.UTF-8", "LC_ALL": "", "LC_MESSAGES": "C"}}
    # 32-bit Wine may run under qemu-i386 emulation: each step may take this many times longer than natively.
    pace = 4

    def __init__(self, wine_run):
        self.wine_run = wine_run
        self.launcher = [wine_run]

    @staticmethod
    def path(unix_path):
        return "Z:" + str(unix_path).replace("/", "\\")

    def stop(self, env=None):
        """Ends the Wine processes of the prefix (WINEPREFIX), which outlive the programs they served, so that none
        holds on to a display that goes."""
        subprocess.run([self.wine_run, "--stop"], env=env, timeout=STOP_TIMEOUT, check=False)
