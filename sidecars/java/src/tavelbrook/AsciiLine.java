package tavelbrook;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * A request line made of ASCII bytes only, read in place from the line
 * reader's buffer: for such a line each byte is one UTF-16 code unit, so the
 * request reader can work on the bytes and make strings only of the values it
 * returns, instead of first copying the whole line, subject text included,
 * into one string. The reader also hands over where every quotation mark and
 * backslash of the line is, found while it looked for the line end, so that
 * reading a string of a megabyte does not scan it again.
 *
 * A view, valid until the next line is read.
 */
final class AsciiLine implements CharSequence {
    private final byte[] bytes;
    private final int from;
    private final int to;
    /** Offsets from {@code origin} of the quotation marks and backslashes, ascending. */
    private final int[] marks;
    private final int markCount;
    private final int origin;

    AsciiLine(byte[] bytes, int from, int to, int[] marks, int markCount, int origin) {
        this.bytes = bytes;
        this.from = from;
        this.to = to;
        this.marks = marks;
        this.markCount = markCount;
        this.origin = origin;
    }

    @Override
    public int length() {
        return to - from;
    }

    @Override
    public char charAt(int index) {
        return (char) bytes[from + index];
    }

    @Override
    public CharSequence subSequence(int start, int end) {
        return substring(start, end);
    }

    @Override
    public String toString() {
        return substring(0, length());
    }

    String substring(int start, int end) {
        return new String(bytes, from + start, end - start, StandardCharsets.ISO_8859_1);
    }

    boolean startsWith(String word, int at) {
        if (at + word.length() > length()) {
            return false;
        }
        for (int i = 0; i < word.length(); i++) {
            if (charAt(at + i) != word.charAt(i)) {
                return false;
            }
        }
        return true;
    }

    void appendTo(StringBuilder out, int start, int end) {
        out.append(substring(start, end));
    }

    /** The line without the code units at or below U+0020 at either end, as String.trim has it. */
    AsciiLine trim() {
        int a = from;
        int b = to;
        while (a < b && (bytes[a] & 0xff) <= ' ') {
            a++;
        }
        while (b > a && (bytes[b - 1] & 0xff) <= ' ') {
            b--;
        }
        return a == from && b == to ? this : new AsciiLine(bytes, a, b, marks, markCount, origin);
    }

    /** Where the next quotation mark or backslash is at or after {@code fromIndex}, or -1. */
    int indexOf(char c, int fromIndex) {
        if (c != '"' && c != '\\') {
            throw new IllegalArgumentException("only quotation marks and backslashes are marked");
        }
        int target = from + fromIndex - origin;
        int k = Arrays.binarySearch(marks, 0, markCount, target);
        for (k = k < 0 ? -k - 1 : k; k < markCount; k++) {
            int at = origin + marks[k];
            if (at >= to) {
                return -1;
            }
            if (bytes[at] == c) {
                return at - from;
            }
        }
        return -1;
    }
}
