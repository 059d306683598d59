package tavelbrook;

/** A request line that the engine cannot read; its message becomes the error reply. */
public final class SidecarException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public SidecarException(String message) {
        super(message);
    }
}
