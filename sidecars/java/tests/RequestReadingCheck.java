package tavelbrook;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;

/**
 * How the engine reads its input, against plainer readings of the same bytes.
 *
 * Lines: split at LF, CR and CR LF, then each line decoded as UTF-8. Every
 * input is fed in pieces of several sizes, so that line ends, CR LF pairs,
 * multi-byte characters and the reader's eight-byte steps fall on every side
 * of a read.
 *
 * Requests: an ASCII line that the line reader hands out in place must read
 * as the same request, or fail with the same message, as the same line read
 * from a string. The lines are requests broken in many ways.
 *
 *     java -cp ENGINE_JAR:THIS_JAR tavelbrook.RequestReadingCheck
 */
public final class RequestReadingCheck {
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
        checkRequests();
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }

    private static void checkRequests() throws IOException {
        List<String> lines = new ArrayList<>(List.of(
                "", "   ", "{}", " \t{\"a\":\"b\"}\u0001 ", "[1]", "{\"a\" : \"b\" , \"c\":[1, 2.5, -3e2, true, false, null]}",
                "{\"op\":\"test\",\"pattern\":\"a\\\\d\\\"\",\"flags\":\"\",\"text\":\"x\\n\\t\\u0041\\ud83d\\ude00y\",\"flavor\":\"java\"}",
                "{\"a\":\"\\q\"}", "{\"a\":\"\\u12\"}", "{\"a\":\"\\u-0012\"}", "{\"a\":\"\\u12zz\"}", "{\"a\":-}",
                "{\"a\":tru}", "{\"a\":truex}", "{\"a\":nul}", "{\"a\":@}", "{\"a\":\"abc", "{\"a\":\"abc\\",
                "{\"a\":\"b\",}", "{a:1}", "{\"a\" 1}", "{\"a\":[1 2]}", "{\"a\":{\"b\":{}}} tail",
                "{\"a\":\"1\",\"a\":\"2\"}", "{\"a\":\"\u0001\u001f\u007f\"}", "{\u001c\"a\":\"b\"}"));
        String base = "{\"op\":\"test\",\"pattern\":\"(a)\\\\d+\",\"flags\":\"i\",\"text\":\"say \\\"hi\\\"\\n"
                + "x\\\\y\\u00e9\",\"flavor\":\"java\"}";
        String pieces = "\"\\{}[]:, \t\u0001-+.eE0123456789ut/bfnr\u001fnulltruefalse";
        Random random = new Random(7);
        for (int n = 0; n < 3000; n++) {
            StringBuilder line = new StringBuilder(base);
            for (int edits = 1 + random.nextInt(3); edits > 0; edits--) {
                int at = random.nextInt(line.length() + 1);
                switch (random.nextInt(3)) {
                    case 0: line.insert(at, pieces.charAt(random.nextInt(pieces.length()))); break;
                    case 1: if (at < line.length()) { line.deleteCharAt(at); } break;
                    default: line.setLength(at); break;
                }
            }
            lines.add(line.toString());
        }
        StringBuilder quoted = new StringBuilder("{\"pattern\":\"\\\"\",\"text\":\"");
        for (int i = 0; i < 100_000; i++) {
            quoted.append(i % 3 == 0 ? "\\\"" : i % 3 == 1 ? "\\\\" : "abc");
        }
        lines.add(quoted.append("\"}").toString());

        // All lines in one input, so that lines start anywhere in the
        // reader's buffer and move when it fills.
        StringBuilder input = new StringBuilder();
        for (String line : lines) {
            input.append(line).append('\n');
        }
        byte[] bytes = input.toString().getBytes(StandardCharsets.ISO_8859_1);
        for (int piece : new int[] {1, 7, 65536, Integer.MAX_VALUE}) {
            LineReader reader = new LineReader(new PieceStream(bytes, piece));
            for (String line : lines) {
                String expected = outcome(line);
                CharSequence view = reader.readLine();
                String got = view instanceof AsciiLine ? outcome(view) : "not handed out in place: " + view;
                if (expected.equals(got)) {
                    passed++;
                } else {
                    failed++;
                    System.out.println("FAIL request " + abbreviate(line) + ", read " + piece + " at a time"
                            + "\n  as a string: " + abbreviate(expected) + "\n  in place:    " + abbreviate(got));
                }
            }
        }
    }

    private static String abbreviate(String text) {
        return text.length() <= 300 ? text : text.substring(0, 300) + "...";
    }

    private static String outcome(CharSequence line) {
        try {
            return "read " + (line instanceof String ? JsonParser.parseObject((String) line) : JsonParser.parseObject(line));
        } catch (RuntimeException e) {
            return "failed " + e.getClass().getSimpleName() + ": " + e.getMessage();
        }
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
        CharSequence line;
        while ((line = reader.readLine()) != null) {
            lines.add(line.toString());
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

    private RequestReadingCheck() {
    }
}
