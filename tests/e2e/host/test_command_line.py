"""The host's command line: the usage text byte for byte, and every parse error."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BINARY = sys.argv.pop(1)

USAGE = """Usage: ornifel_wsl_setup [options]

Options:
-h, --help                                   
    --[no-]dry-run                           Run Pendrel server in dry-run mode
                                             (defaults to on)
    --log-file=<path>                        Path of the log file.
                                             Can also be specified in a LOG_FILE environment variable.
                                             (defaults to "/var/log/installer/ornifel_wsl_setup.log")
    --log-level=<level>                      Available logging levels: "debug", "info", "warning", "error".
                                             Can also be specified in a LOG_LEVEL environment variable.
                                             (defaults to "info")
    --[no-]reconfigure                       
    --prefill=<prefill>                      Path of the YAML file containing prefill information, which
                                             feeds the installer with partial information to prefill the
                                             screens, yet allowing user to overwrite any of those during setup.
    --distro-name=<WSL Distribution name>    The name under which the distribution is being registered on WSL.
                                             (defaults to "Ornifel-Preview")
"""


def run(args, env_extra=None, without=()):
    env = {k: v for k, v in os.environ.items() if k not in ("LIVE_RUN", "LOG_FILE", "LOG_LEVEL") + tuple(without)}
    env.update(env_extra or {})
    # Each run gets its own session bus name space through a fresh XDG runtime dir.
    with tempfile.TemporaryDirectory() as runtime:
        env["XDG_RUNTIME_DIR"] = runtime
        p = subprocess.run([BINARY] + args, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


class CommandLine(unittest.TestCase):
    def test_help_prints_the_usage_exactly(self):
        for flag in (["--help"], ["-h"], ["--help", "stray"]):
            code, out, err = run(flag)
            self.assertEqual(code, 0, flag)
            self.assertEqual(out.decode(), USAGE, flag)

    def test_parse_errors_print_the_error_and_the_usage_on_stderr(self):
        cases = [
            (["--no-help"], 'Cannot negate option "no-help".'),
            (["--help=1"], 'Flag option "help" should not be given a value.'),
            (["--log-file"], 'Missing argument for "log-file".'),
            (["--bogus"], 'Could not find an option named "bogus".'),
            (["-x"], 'Could not find an option or flag "-x".'),
            (["stray", "words"], 'Unknown positional arguments "stray words"'),
            (["--", "--help"], 'Unknown positional arguments "--help"'),
            (["--no-log-level"], 'Cannot negate non-flag option "no-log-level".'),
        ]
        for args, message in cases:
            code, out, err = run(args)
            self.assertEqual(code, 1, args)
            self.assertEqual(out, b"", args)
            self.assertEqual(err.decode(), "Error: " + message + "\n\n" + USAGE, args)

    def test_environment_changes_the_defaults_lines(self):
        _, out, _ = run(["--help"], {"LIVE_RUN": "1", "LOG_FILE": "/tmp/w.log", "LOG_LEVEL": "debug"})
        text = out.decode()
        self.assertNotIn("(defaults to on)", text)
        # The help text keeps its own third line; the defaults line comes fourth.
        self.assertIn(' ' * 45 + '(defaults to "/var/log/installer/ornifel_wsl_setup.log")\n'
                      + ' ' * 45 + '(defaults to "/tmp/w.log")\n', text)
        self.assertIn(' ' * 45 + '(defaults to "debug")\n', text)

    def test_without_a_display_the_command_line_is_still_read(self):
        # As over ssh or on a plain console: no display and no session bus.
        headless = ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")
        code, out, err = run(["--help"], without=headless)
        self.assertEqual((code, out.decode(), err), (0, USAGE, b""))
        code, out, err = run(["--bogus"], without=headless)
        self.assertEqual((code, out, err.decode()),
                         (1, b"", 'Error: Could not find an option named "bogus".\n\n' + USAGE))

    def test_a_good_command_line_without_a_display_fails_clearly(self):
        cases = [
            ({}, b"Cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"),
            ({"DISPLAY": ":4711"}, b'Cannot open the display ":4711".\n'),
        ]
        for env_extra, message in cases:
            code, out, err = run(["--distro-name", "X"], env_extra,
                                 without=("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"))
            self.assertEqual((code, out), (1, b""), env_extra)
            self.assertIn(message, err, env_extra)

    def test_a_missing_application_module_is_a_clear_error(self):
        with tempfile.TemporaryDirectory() as copy:
            here = os.path.dirname(BINARY)
            shutil.copy(BINARY, copy)
            os.mkdir(os.path.join(copy, "lib"))
            for name in os.listdir(os.path.join(here, "lib")):
                if name != "libsetup_app.so":
                    shutil.copy(os.path.join(here, "lib", name), os.path.join(copy, "lib"))
            p = subprocess.run([os.path.join(copy, os.path.basename(BINARY)), "--help"], stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=60,
                               env=dict(os.environ, XDG_RUNTIME_DIR=copy))
        self.assertNotEqual(p.returncode, 0)
        self.assertIn(b"Cannot load the application module", p.stderr)
        self.assertIn(b"libsetup_app.so", p.stderr)

    def test_the_module_loads_without_the_http_stack(self):
        # --help loads the module; libsoup and what it brings are loaded only when it first talks HTTP.
        code, out, err = run(["--help"], {"LD_DEBUG": "files"})
        self.assertEqual(code, 0)
        self.assertIn(b"libsetup_app.so", err)
        self.assertNotIn(b"libsoup", err)

    def test_non_utf8_arguments_are_reported_not_crashed_on(self):
        code, _, err = run([b"\xff\xfe"])
        self.assertEqual(code, 1)
        self.assertTrue(err.startswith(b"Error: Unknown positional arguments"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
