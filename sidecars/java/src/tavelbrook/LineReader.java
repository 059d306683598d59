package tavelbrook;

import java.io.IOException;
import java.io.InputStream;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * Request lines from standard input, decoded as UTF-8 with U+FFFD for bytes
 * that are not. A line ends at LF, CR or CR LF; a last line without one still
 * counts. Lines have no length limit.
 *
 * A request carries the whole subject text, often megabytes, so the bytes
 * are read straight into one buffer that grows to the longest line, the line
 * end is looked for 32 bytes at a time, and each line is decoded in one
 * step. A line of ASCII alone, the common case, is decoded as a plain copy:
 * for those bytes UTF-8 and Latin-1 agree, and the UTF-8 decoder would only
 * scan the line once more to find that out.
 */
final class LineReader {
    private static final VarHandle LONGS = MethodHandles.byteArrayViewVarHandle(long[].class, ByteOrder.LITTLE_ENDIAN);
    private static final long ONES = 0x0101010101010101L;
    private static final long HIGH_BITS = 0x8080808080808080L;
    private static final long BELOW_CR = ('\r' + 1) * ONES;
    /**
     * As much as one read asks for: what the host's pipe holds. The stream
     * reads through a native buffer of the size asked for, so a line of many
     * megabytes must not make each read ask for all the room left.
     */
    private static final int MAX_READ = 1 << 20;

    private final InputStream in;
    private byte[] buf = new byte[1 << 16];
    /** Unread bytes are buf[start, len); those before {@code scanned} hold no line end. */
    private int start;
    private int scanned;
    private int len;
    /** Whether a byte of 0x80 or more lies in buf[start, scanned). */
    private boolean nonAscii;
    /** The previous line ended with CR: an LF right after it belongs to that line. */
    private boolean skipLf;

    LineReader(InputStream in) {
        this.in = in;
    }

    /** The next line without its terminator, or null at the end of the input. */
    String readLine() throws IOException {
        if (start == len) {
            // Nothing left over: the next line starts at the front again.
            start = 0;
            len = 0;
        }
        if (skipLf) {
            if (start == len && !fill()) {
                return null;
            }
            skipLf = false;
            if (buf[start] == '\n') {
                start++;
            }
        }
        scanned = start;
        nonAscii = false;
        while (true) {
            int end = findLineEnd();
            if (end >= 0) {
                String line = decode(end);
                skipLf = buf[end] == '\r';
                start = end + 1;
                return line;
            }
            if (!fill()) {
                if (start == len) {
                    return null;
                }
                String line = decode(len);
                start = len;
                return line;
            }
        }
    }

    /**
     * The position of the first LF or CR in buf[scanned, len), or -1 with
     * {@code scanned} moved to len. Notes a byte of 0x80 or more among those
     * passed, and possibly among a few after the line end, which costs only
     * the slower decoding.
     */
    private int findLineEnd() {
        byte[] b = buf;
        int i = scanned;
        long seen = 0;
        // Four words a step: one test for the four, so that the loop is not
        // held up by a branch per word.
        for (; i + 32 <= len; i += 32) {
            long w0 = (long) LONGS.get(b, i);
            long w1 = (long) LONGS.get(b, i + 8);
            long w2 = (long) LONGS.get(b, i + 16);
            long w3 = (long) LONGS.get(b, i + 24);
            seen |= w0 | w1 | w2 | w3;
            // Some byte of a word is below 0x0e, so it may be one of the two line ends.
            long low = ((w0 - BELOW_CR) & ~w0) | ((w1 - BELOW_CR) & ~w1)
                    | ((w2 - BELOW_CR) & ~w2) | ((w3 - BELOW_CR) & ~w3);
            if ((low & HIGH_BITS) != 0) {
                for (int k = i; k < i + 32; k++) {
                    if (b[k] == '\n' || b[k] == '\r') {
                        return lineEndAt(k, seen);
                    }
                }
            }
        }
        for (; i < len; i++) {
            seen |= b[i];
            if (b[i] == '\n' || b[i] == '\r') {
                return lineEndAt(i, seen);
            }
        }
        lineEndAt(len, seen);
        return -1;
    }

    private int lineEndAt(int end, long seen) {
        if ((seen & HIGH_BITS) != 0) {
            nonAscii = true;
        }
        scanned = end;
        return end;
    }

    /** Reads more input after the unread bytes; false at the end of the input. */
    private boolean fill() throws IOException {
        if (len == buf.length) {
            if (start > buf.length / 2) {
                System.arraycopy(buf, start, buf, 0, len - start);
                scanned -= start;
                len -= start;
                start = 0;
            } else {
                buf = Arrays.copyOf(buf, buf.length * 2);
            }
        }
        int n = in.read(buf, len, Math.min(buf.length - len, MAX_READ));
        if (n <= 0) {
            return false;
        }
        len += n;
        return true;
    }

    private String decode(int end) {
        return new String(buf, start, end - start,
                nonAscii ? StandardCharsets.UTF_8 : StandardCharsets.ISO_8859_1);
    }
}
