"""The package's exceptions."""


class MatrixError(RuntimeError):
    """The library refused something, or the object is closed; the message
    is the library's own."""


class OptionError(MatrixError, ValueError):
    """A matrix option or --led-* flag that cannot work: a value out of its
    range, a flag that does not parse, a choice the library has not got (a
    GPIO mapping, panel type or pixel mapper), or --led-help. The message is
    the library's own where the library checked it. Both a MatrixError and a
    ValueError."""
