"""What the desktop checks (weston, screen reader) share: waiting with a deadline, and the
error that says a part of the private desktop could not start at all (the check skips)."""

import time


class CannotStart(Exception):
    """A part of the private desktop did not come up; the check cannot run at all."""


def wait_until(predicate, seconds, what):
    """Polls predicate until it returns something true, and returns that; raises TimeoutError
    naming what it waited for after seconds."""
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {seconds} s waiting for {what}")
        time.sleep(0.05)
