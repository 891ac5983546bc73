"""The lifetime of the library objects the package holds: calls borrow an
object's address and closing waits for them, and none can be copied."""

import threading
from typing import Callable, Dict, Optional

from ._errors import MatrixError


class Handle:
    """The address of a library object that calls borrow (`with handle as
    address:`) and that close(free) hands to free once no call holds it: a
    call in another thread (which runs without the interpreter's lock)
    finishes on a live object, and later calls raise MatrixError.

    close() waits for the calls of other threads. A close from within a
    call of its own thread (a signal handler, a callback) cannot wait for
    itself: the object is freed when that thread's last call ends."""

    __slots__ = ("_address", "_calls", "_idle", "_what", "_free")

    def __init__(self, address: Optional[int], what: str):
        self._address: Optional[int] = address
        self._calls: Dict[int, int] = {}  # Calls in flight, by thread.
        # Re-entrant: a signal handler may close while its thread is here.
        self._idle = threading.Condition(threading.RLock())
        self._what = what
        self._free: Optional[Callable[[], None]] = None

    @property
    def closed(self) -> bool:
        return self._address is None

    def __enter__(self) -> int:
        with self._idle:
            if self._address is None:
                raise MatrixError(f"the {self._what} is closed")
            me = threading.get_ident()
            self._calls[me] = self._calls.get(me, 0) + 1
            return self._address

    def __exit__(self, *exc) -> None:
        free = None
        with self._idle:
            me = threading.get_ident()
            self._calls[me] -= 1
            if not self._calls[me]:
                del self._calls[me]
                self._idle.notify_all()
                if not self._calls:
                    free, self._free = self._free, None
        if free is not None:
            free()

    def close(self, free: Callable[[int], None]) -> None:
        """Hands the address to free once the calls in flight have ended;
        nothing when it was closed before. No call borrows it from then
        on."""
        with self._idle:
            address, self._address = self._address, None
            if address is None:
                return
            me = threading.get_ident()
            while any(thread != me for thread in self._calls):
                self._idle.wait()
            if self._calls:  # This thread's own calls: the last one frees.
                self._free = lambda: free(address)
                return
        free(address)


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
