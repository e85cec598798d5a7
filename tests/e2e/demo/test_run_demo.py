"""tools/run-demo as a developer runs it, against this build: the close event ends the wizard,
and the demo ends with the wizard's status while the journal feeder is still writing."""
import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_support import read_text, runtime_folder, set_event, wait_for  # noqa: E402

RUN_DEMO = sys.argv.pop(1)
BUILD = sys.argv.pop(1)
DISTRO = "Ornifel-Preview"


def end_group(proc):
    """Ends the demo and what it started (its own process group), if anything is left."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    proc.wait(10)


class RunDemo(unittest.TestCase):
    def test_a_normal_close_ends_the_demo_with_status_0(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        runtime = runtime_folder(scratch.name)
        env = dict(os.environ, BUILD_DIR=BUILD, ORNIFEL_DEMO_SKIP_BUILD="1", XDG_RUNTIME_DIR=runtime,
                   XDG_STATE_HOME=os.path.join(scratch.name, "state"))
        env.pop("WSLENV", None)
        log = os.path.join(scratch.name, "state", "ornifel-wsl-setup", "demo.log")
        with open(os.path.join(scratch.name, "output"), "w+b") as output:
            # In a session of its own, so that a failed test leaves no wizard behind.
            demo = subprocess.Popen([RUN_DEMO], env=env, stdin=subprocess.DEVNULL, stdout=output,
                                    stderr=subprocess.STDOUT, start_new_session=True)
            self.addCleanup(end_group, demo)

            def logged(text):
                return text in read_text(log)

            # The demo sets the registered event itself; the server then starts.
            wait_for(lambda: logged("Opening socket to"), 60, "the wizard to reach the server", interval=0.2)
            set_event(os.path.join(BUILD, "tools", "dev"), DISTRO, "close-oobe", env)
            status = demo.wait(60)
            output.seek(0)
            text = output.read().decode(errors="replace")
        self.assertTrue(logged("INFO window: window closed"), text)
        self.assertEqual(status, 0, text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
