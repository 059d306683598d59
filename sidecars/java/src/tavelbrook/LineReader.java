package tavelbrook;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * Request lines from standard input, decoded as UTF-8 with U+FFFD for bytes
 * that are not. A line ends at LF, CR or CR LF; a last line without one still
 * counts. Lines have no length limit.
 *
 * Bytes are split into lines first and each line is decoded in one step: a
 * request carries the whole subject text, often megabytes, and the String
 * constructor's decoder is several times faster than a Reader's.
 */
final class LineReader {
    private final InputStream in;
    private final byte[] buf = new byte[1 << 16];
    private int pos;
    private int len;
    private byte[] line = new byte[1 << 12];
    private int lineLen;
    /** The previous line ended with CR: an LF right after it belongs to that line. */
    private boolean skipLf;

    LineReader(InputStream in) {
        this.in = in;
    }

    /** The next line without its terminator, or null at the end of the input. */
    String readLine() throws IOException {
        lineLen = 0;
        boolean any = false;
        while (true) {
            if (pos >= len) {
                len = in.read(buf, 0, buf.length);
                pos = 0;
                if (len <= 0) {
                    len = 0;
                    return any ? decode() : null;
                }
            }
            if (skipLf) {
                skipLf = false;
                if (buf[pos] == '\n') {
                    pos++;
                    continue;
                }
            }
            any = true;
            int start = pos;
            while (pos < len && buf[pos] != '\n' && buf[pos] != '\r') {
                pos++;
            }
            append(start, pos);
            if (pos < len) {
                skipLf = buf[pos] == '\r';
                pos++;
                return decode();
            }
        }
    }

    private void append(int from, int to) {
        int n = to - from;
        if (lineLen + n > line.length) {
            line = Arrays.copyOf(line, Math.max(line.length * 2, lineLen + n));
        }
        System.arraycopy(buf, from, line, lineLen, n);
        lineLen += n;
    }

    private String decode() {
        return new String(line, 0, lineLen, StandardCharsets.UTF_8);
    }
}
