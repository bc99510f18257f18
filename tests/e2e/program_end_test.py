#!/usr/bin/python3
"""Inside the harness: a program started through `wine` is read at its own process's end, whether `wine` runs it
itself or starts it as a second process and waits for it (`start /wait` here, as Wine's 32-bit loader does for a
64-bit program): killed, it ends by the signal; ended by itself before a kill, it tells its own exit code. A program
that ends before the window awaited of it shows fails that wait at once, with its exit code and Wine's diagnosis.

    program_end_test.py BUILD_DIR
"""

import os
import shutil
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from userdrive import Layout, Program, ProgramEnded, wait_for, wait_window, windows_path, world_processes  # noqa: E402

# A name no other test program starts or ends processes by.
PROBE = "velkaro-end-probe.exe"
# The uninstaller tests' client stand-in, which ends with exit code 3 when it cannot create its window, under a name of
# its own.
NO_WINDOW = "velkaro-no-window-probe.exe"
# An X display no server serves in the test world (its /tmp is private): Wine can load no display driver there.
NO_DISPLAY = ":1999"


class ProgramEnd(unittest.TestCase):
    build = None

    def setUp(self):
        self.folder = os.path.join(self.build, "tests", "e2e", "program-end")
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.probe = os.path.join(self.folder, PROBE)
        shutil.copy(os.path.join(self.build, "tests", "foundation", "velkaro_sleeper.exe"), self.probe)
        self.started = []

    def tearDown(self):
        for program in self.started:
            for pid in (program.starter.pid, *world_processes(PROBE)):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            program.starter.wait(30)
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, through, milliseconds):
        program = Program(["wine", *through, windows_path(self.probe), str(milliseconds)], self.probe)
        self.started.append(program)
        return program

    def test_the_end_read_is_the_programs_own(self):
        rows = (
            ("wine runs it", []),
            ("start /wait starts it", ["start", "/wait"]),
        )
        for what, through in rows:
            with self.subTest(what):
                program = self.start(through, 120000)
                pid = program.pid()
                self.assertIn(pid, world_processes(PROBE))
                os.kill(pid, signal.SIGKILL)
                self.assertEqual(-signal.SIGKILL, program.wait(), "the killed program's end")
                self.assertEqual([], world_processes(PROBE))

                # A program that has ended by itself when the kill comes still tells its own exit code. It runs long
                # enough to be seen running on a loaded machine.
                program = self.start(through, 3000)
                pid = program.pid()
                wait_for("the program to end by itself", lambda: not world_processes(PROBE))
                time.sleep(0.5)
                os.kill(pid, signal.SIGKILL)
                self.assertEqual(0, program.wait(), "the end of a program that was not running when killed")

    def test_a_program_that_ends_before_its_window_fails_the_wait_at_once(self):
        image = os.path.join(self.folder, NO_WINDOW)
        shutil.copy(os.path.join(self.build, "tests", "uninstaller", "velkaro_fake_client.exe"), image)
        output = os.path.join(self.folder, "no-window.out")
        with open(output, "ab") as out:
            program = Program(["wine", windows_path(image), windows_path(os.path.join(self.folder, "unused")),
                               "ignore"], image, output=out, env={"DISPLAY": NO_DISPLAY})
        self.started.append(program)
        started = time.monotonic()
        with self.assertRaises(ProgramEnded) as ended:
            wait_window("the stand-in's window", "^Korvessa$", Layout('<Window size="10,10" />'), timeout=60,
                        program=program)
        report = str(ended.exception)
        print(f"the wait failed {time.monotonic() - started:.1f} s after the start:\n    {report}", flush=True)
        self.assertIn("exit code 3", report)
        self.assertIn(output, report)
        self.assertIn("Application tried to create a window, but no driver could be loaded", report)


if __name__ == "__main__":
    ProgramEnd.build = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
