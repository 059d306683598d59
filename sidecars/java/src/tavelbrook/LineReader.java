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
 * are read straight into one buffer that grows to the longest line, and the
 * line end is looked for eight bytes at a time. A line of ASCII alone, the
 * common case, is handed out in place as an {@link AsciiLine}, with the
 * quotation marks and backslashes that the same scan met on the way; any
 * other line is decoded in one step.
 */
final class LineReader {
    private static final VarHandle LONGS = MethodHandles.byteArrayViewVarHandle(long[].class, ByteOrder.LITTLE_ENDIAN);
    private static final long ONES = 0x0101010101010101L;
    private static final long HIGH_BITS = 0x8080808080808080L;
    private static final long BELOW_CR = ('\r' + 1) * ONES;
    private static final long QUOTES = '"' * ONES;
    private static final long BACKSLASHES = '\\' * ONES;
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
    /** Offsets from the line's start of its quotation marks and backslashes met so far. */
    private int[] marks = new int[64];
    private int markCount;

    LineReader(InputStream in) {
        this.in = in;
    }

    /**
     * The next line without its terminator, or null at the end of the input:
     * an {@link AsciiLine} (valid until the next call) or a decoded string.
     */
    CharSequence readLine() throws IOException {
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
        markCount = 0;
        while (true) {
            int end = findLineEnd();
            if (end >= 0) {
                CharSequence line = lineUpTo(end);
                skipLf = buf[end] == '\r';
                start = end + 1;
                return line;
            }
            if (!fill()) {
                if (start == len) {
                    return null;
                }
                CharSequence line = lineUpTo(len);
                start = len;
                return line;
            }
        }
    }

    /**
     * The position of the first LF or CR in buf[scanned, len), or -1 with
     * {@code scanned} moved to len. Marks the quotation marks and backslashes
     * passed, and notes a byte of 0x80 or more among them (or among a few
     * bytes after the line end, which costs only the slower decoding).
     */
    private int findLineEnd() {
        byte[] b = buf;
        int i = scanned;
        long seen = 0;
        for (; i + 8 <= len; i += 8) {
            long w = (long) LONGS.get(b, i);
            seen |= w;
            long q = w ^ QUOTES;
            long bs = w ^ BACKSLASHES;
            // Some byte of w is below 0x0e (maybe a line end), a quotation
            // mark or a backslash: a byte of q or bs is zero where w holds one.
            if ((((w - BELOW_CR) & ~w | (q - ONES) & ~q | (bs - ONES) & ~bs) & HIGH_BITS) != 0) {
                for (int k = i; k < i + 8; k++) {
                    if (isLineEnd(b[k])) {
                        return lineEndAt(k, seen);
                    }
                    markIfQuoteOrBackslash(k);
                }
            }
        }
        for (; i < len; i++) {
            seen |= b[i];
            if (isLineEnd(b[i])) {
                return lineEndAt(i, seen);
            }
            markIfQuoteOrBackslash(i);
        }
        lineEndAt(len, seen);
        return -1;
    }

    private static boolean isLineEnd(byte c) {
        return c == '\n' || c == '\r';
    }

    private void markIfQuoteOrBackslash(int at) {
        byte c = buf[at];
        if (c == '"' || c == '\\') {
            if (markCount == marks.length) {
                marks = Arrays.copyOf(marks, marks.length * 2);
            }
            marks[markCount++] = at - start;
        }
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

    private CharSequence lineUpTo(int end) {
        if (nonAscii) {
            return new String(buf, start, end - start, StandardCharsets.UTF_8);
        }
        return new AsciiLine(buf, start, end, marks, markCount, start);
    }
}
