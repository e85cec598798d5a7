"""What the end-to-end tests share: a private folder and environment for a run with the
development stand-ins, ending the program under test, finding its window and what it shows,
setting a named event, reading the log and taking screenshots."""
import os
import subprocess
import time
import warnings


def wait_for(predicate, timeout=30, what="condition", interval=0.1):
    """The predicate's first true value; an AssertionError naming `what` after the timeout."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out waiting for " + what)


def wait_for_ui(predicate, timeout=30, what="condition", interval=0.1):
    """The same for a predicate that reads the accessibility tree, which changes under it while
    pages slide: an exception counts as not yet."""
    def tolerant():
        try:
            return predicate()
        except Exception:
            return None
    return wait_for(tolerant, timeout, what, interval)


def end_process(proc):
    """Asks the process to end, and kills it when it does not within 10 seconds."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()


def find_application(tree, name="ornifel_wsl_setup", timeout=30):
    """The AT-SPI application of that name, once it shows up; None after the timeout."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for app in tree.root.applications():
            if app.name == name:
                return app
        time.sleep(0.3)
    return None


def configure_dogtail(delay, typing_delay):
    """Dogtail for driving the wizard as a user: only what is showing, a pause of DELAY seconds
    after each search and action, TYPING_DELAY between keys, quiet about its own old calls."""
    from dogtail import config
    config.config.searchShowingOnly = True
    config.config.defaultDelay = delay
    config.config.actionDelay = delay
    config.config.typingDelay = typing_delay
    warnings.filterwarnings("ignore", category=DeprecationWarning)


def runtime_folder(folder):
    """A private runtime folder (mode 0700) inside `folder`, for the program's named events and
    the server's pid file."""
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    return runtime


def dev_environment(runtime, dev, passed=None, drop=(), **others):
    """The program's environment for a run with the development stand-ins from the folder `dev`
    (first on PATH) and `runtime` as its runtime folder: the variables in `drop` unset, those of
    `others` set, and those of `passed` set and passed on to the development server by the
    stand-in launcher (WSLENV lists them, in their order)."""
    env = dict(os.environ)
    for name in drop:
        env.pop(name, None)
    env.update({"XDG_RUNTIME_DIR": runtime, "PATH": dev + ":" + os.environ["PATH"]})
    env.update(others)
    if passed:
        env.update(passed)
        env["WSLENV"] = ":".join(passed)
    return env


def write_script(path, text):
    """An executable script at `path` (a stand-in server, say); returns the path."""
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)
    return path


def set_event(dev, distro, which, env):
    """Sets the named event `which` ("registered", "close-oobe") of the distribution, as the
    Windows side would."""
    subprocess.run([os.path.join(dev, "ornifel-set-event"), "--distro", distro, which], env=env, check=True,
                   capture_output=True)


def listening_line(distro, which="close-oobe"):
    """What the log says once the program listens for an event; an event set before is not seen."""
    return 'Listening for the event "Local\\%s-%s"' % (distro, which)


def read_text(path):
    """The text of a file that may not exist yet (the program's log): empty until it does."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def find_frame(tree, test, timeout=30):
    """The program's window, once it shows up; the test fails when it does not."""
    app = find_application(tree, timeout=timeout)
    test.assertIsNotNone(app, "the program's window never showed up")
    return app.child(roleName="frame", recursive=False)


def find_node(parent, role, name):
    """The node below `parent` with that role and name, or None: no search retries."""
    return parent.findChild(lambda n: n.roleName == role and n.name == name, retry=False, requireResult=False)


def wait_for_node(parent, role, name, timeout=10, what=None):
    """The node below `parent` with that role and name, once it shows up; an AssertionError
    naming `what` (the role and name by default) after the timeout."""
    return wait_for_ui(lambda: find_node(parent, role, name), timeout, what or "the %s %r" % (role, name))


def screenshot(path, frame=None):
    """A PNG of the screen at `path`, or of the window `frame` alone."""
    crop = []
    if frame is not None:
        (x, y), (w, h) = frame.position, frame.size
        crop = ["-crop", "%dx%d+%d+%d" % (w, h, x, y)]
    subprocess.run(["import", "-window", "root", *crop, "+repage", "-strip", path], check=False)
