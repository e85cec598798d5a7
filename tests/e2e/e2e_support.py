"""What the end-to-end tests share: ending the program under test and finding its window."""
import subprocess
import time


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
