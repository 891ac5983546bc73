"""The lifetime of the library objects the package holds: calls borrow an
object's address and closing waits for them, and none can be copied."""

import threading
from typing import Optional

from ._errors import MatrixError


class Handle:
    """The address of a library object that calls borrow (`with handle as
    address:`) and that close() takes back once no call holds it: a call in
    another thread (which runs without the interpreter's lock) finishes on
    a live object, and later calls raise MatrixError."""

    __slots__ = ("_address", "_calls", "_idle", "_what")

    def __init__(self, address: Optional[int], what: str):
        self._address: Optional[int] = address
        self._calls = 0
        self._idle = threading.Condition(threading.Lock())
        self._what = what

    @property
    def closed(self) -> bool:
        return self._address is None

    def __enter__(self) -> int:
        with self._idle:
            if self._address is None:
                raise MatrixError(f"the {self._what} is closed")
            self._calls += 1
            return self._address

    def __exit__(self, *exc) -> None:
        with self._idle:
            self._calls -= 1
            if self._calls == 0:
                self._idle.notify_all()

    def close(self) -> Optional[int]:
        """The address, once the calls in flight have ended; None when it
        was closed before. No call borrows it from then on."""
        with self._idle:
            address, self._address = self._address, None
            while self._calls:
                self._idle.wait()
        return address


class NotCopied:
    """Objects that stand for one library object: a copy would free it twice
    or outlive it, so copying and pickling raise TypeError."""

    def _refuse(self, what: str):
        raise TypeError(f"a brizelpanel.{type(self).__name__} cannot be "
                        f"{what}: it stands for one object of the library")

    def __copy__(self):
        self._refuse("copied")

    def __deepcopy__(self, memo):
        self._refuse("copied")

    def __reduce_ex__(self, protocol):
        self._refuse("pickled")


class Closing(NotCopied):
    """A context manager whose end, and the garbage collector, call
    close()."""

    def close(self) -> None:  # pragma: no cover - implemented by each class
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass
