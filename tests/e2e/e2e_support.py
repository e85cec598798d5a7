"""What the end-to-end tests share: ending the program under test and finding its window."""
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
