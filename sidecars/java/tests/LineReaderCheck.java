package tavelbrook;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;

/**
 * The engine's line reader against the plainest reading of the same bytes:
 * split at LF, CR and CR LF, then decode each line as UTF-8. Every input is
 * fed in pieces of several sizes, so that line ends, CR LF pairs, multi-byte
 * characters and the reader's 32-byte blocks fall on every side of a read.
 *
 *     java -cp ENGINE_JAR:THIS_JAR tavelbrook.LineReaderCheck
 */
public final class LineReaderCheck {
    private static int passed;
    private static int failed;

    public static void main(String[] args) throws IOException {
        List<Object[]> cases = new ArrayList<>();
        add(cases, "lines ended by LF, CR and CR LF", "a\nbb\rccc\r\ndddd");
        add(cases, "empty lines of each ending", "\n\r\r\n\n\r\n\r");
        add(cases, "CR at the very end", "abc\r");
        add(cases, "CR LF at the very end", "abc\r\n");
        add(cases, "no terminator on the last line", "abc\ndef");
        add(cases, "empty input", "");
        add(cases, "ASCII of every kind", "{\"op\":\"test\",\"text\":\"\\t\u0001\u001f\u007f\"}\n");
        add(cases, "non-ASCII in the line end's word", "ab\u00e9\ncdefghij\n");
        add(cases, "non-ASCII right after a line end", "abcdefg\n\u00e9bcdefg\nplain ascii line\n");
        add(cases, "four-byte character", "x\ud83d\ude00y\r\nz");
        cases.add(new Object[] {"bytes that are not UTF-8",
            bytes(0x61, 0xff, 0x62, 0x0a, 0xe2, 0x82, 0x0a, 0xc3, 0x0d, 0xf0, 0x9f, 0x98)});
        StringBuilder longLine = new StringBuilder();
        for (int i = 0; i < 300_000; i++) {
            longLine.append((char) ('a' + i % 26));
        }
        add(cases, "lines longer than the first buffer",
                longLine + "\n" + longLine + "\u00e9\r\n" + "short\n" + longLine);
        // A control byte that is no line end makes the reader look at its
        // block byte by byte; the line end may then lie in that block, in the
        // next, or at any offset of either.
        for (int at = 0; at < 70; at++) {
            add(cases, "tab then a line end " + at + " bytes on",
                    "x".repeat(at % 33) + "\t" + "y".repeat(at) + "\n" + "z".repeat(at) + "\u0001\r\n" + "w");
        }
        Random random = new Random(42);
        for (int n = 0; n < 40; n++) {
            cases.add(new Object[] {"random bytes " + n, randomBytes(random, 1 + random.nextInt(5000))});
        }

        int[] pieces = {1, 3, 7, 8, 9, 4096, 65536, Integer.MAX_VALUE};
        for (Object[] c : cases) {
            String name = (String) c[0];
            byte[] input = (byte[]) c[1];
            List<String> expected = reference(input);
            for (int piece : pieces) {
                check(name + ", read " + (piece == Integer.MAX_VALUE ? "whole" : piece + " at a time"),
                        expected, readAll(input, piece));
            }
        }
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }

    private static void add(List<Object[]> cases, String name, String text) {
        cases.add(new Object[] {name, text.getBytes(StandardCharsets.UTF_8)});
    }

    private static byte[] bytes(int... values) {
        byte[] out = new byte[values.length];
        for (int i = 0; i < values.length; i++) {
            out[i] = (byte) values[i];
        }
        return out;
    }

    /** Mostly ASCII letters, with line ends, quotes, backslashes and high bytes mixed in. */
    private static byte[] randomBytes(Random random, int length) {
        byte[] special = {'\n', '\r', '"', '\\', 0x01, (byte) 0xc3, (byte) 0xa9, (byte) 0xe2, (byte) 0x80, (byte) 0xff};
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (int i = 0; i < length; i++) {
            int roll = random.nextInt(100);
            out.write(roll < 10 ? special[random.nextInt(special.length)] : 'a' + random.nextInt(26));
        }
        return out.toByteArray();
    }

    private static List<String> reference(byte[] input) {
        List<String> lines = new ArrayList<>();
        int start = 0;
        int i = 0;
        while (i < input.length) {
            byte b = input[i];
            if (b == '\n' || b == '\r') {
                lines.add(new String(input, start, i - start, StandardCharsets.UTF_8));
                i += (b == '\r' && i + 1 < input.length && input[i + 1] == '\n') ? 2 : 1;
                start = i;
            } else {
                i++;
            }
        }
        if (start < input.length) {
            lines.add(new String(input, start, input.length - start, StandardCharsets.UTF_8));
        }
        return lines;
    }

    private static List<String> readAll(byte[] input, int piece) throws IOException {
        LineReader reader = new LineReader(new PieceStream(input, piece));
        List<String> lines = new ArrayList<>();
        String line;
        while ((line = reader.readLine()) != null) {
            lines.add(line);
        }
        if (reader.readLine() != null) {
            lines.add("<a line after the end of the input>");
        }
        return lines;
    }

    private static void check(String name, List<String> expected, List<String> got) {
        if (expected.equals(got)) {
            passed++;
            return;
        }
        failed++;
        int at = 0;
        while (at < expected.size() && at < got.size() && expected.get(at).equals(got.get(at))) {
            at++;
        }
        System.out.println("FAIL " + name + ": " + expected.size() + " lines expected, " + got.size()
                + " read; first difference at line " + at);
    }

    /** Hands out at most {@code piece} bytes per read, as a pipe may. */
    private static final class PieceStream extends InputStream {
        private final byte[] data;
        private final int piece;
        private int pos;

        PieceStream(byte[] data, int piece) {
            this.data = data;
            this.piece = piece;
        }

        @Override
        public int read() {
            return pos < data.length ? data[pos++] & 0xff : -1;
        }

        @Override
        public int read(byte[] b, int off, int len) {
            if (pos >= data.length) {
                return -1;
            }
            int n = Math.min(Math.min(len, piece), data.length - pos);
            System.arraycopy(data, pos, b, off, n);
            pos += n;
            return n;
        }
    }

    private LineReaderCheck() {
    }
}
