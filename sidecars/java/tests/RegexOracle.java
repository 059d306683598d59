import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.regex.PatternSyntaxException;

/**
 * java.util.regex answering the differential test directly: matches through
 * Matcher.find, replacements through appendReplacement, group names from the
 * compiled pattern itself. Input: one case per line, the fields op, pattern,
 * flags, text and replacement as base64 of UTF-8, separated by tabs. Output:
 * one JSON reply per line, shaped like the engine's.
 */
public final class RegexOracle {
    public static void main(String[] args) throws Exception {
        Method namedGroups = Pattern.class.getDeclaredMethod("namedGroups");
        namedGroups.setAccessible(true);
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        PrintStream out = new PrintStream(System.out, false, StandardCharsets.UTF_8);
        String line;
        while ((line = in.readLine()) != null) {
            String[] f = line.split("\t", -1);
            String op = field(f[0]), pattern = field(f[1]), flags = field(f[2]), text = field(f[3]),
                    replacement = field(f[4]);
            out.print(answer(op, pattern, flags, text, replacement, namedGroups));
            out.print('\n');
            out.flush();
        }
    }

    static String field(String b64) {
        return new String(Base64.getDecoder().decode(b64), StandardCharsets.UTF_8);
    }

    static String answer(String op, String pattern, String flags, String text, String replacement, Method namedGroups)
            throws Exception {
        int bits = 0;
        if (flags.contains("i")) bits |= Pattern.CASE_INSENSITIVE | Pattern.UNICODE_CASE;
        if (flags.contains("m")) bits |= Pattern.MULTILINE;
        if (flags.contains("s")) bits |= Pattern.DOTALL;
        if (flags.contains("x")) bits |= Pattern.COMMENTS;
        Pattern p;
        try {
            p = Pattern.compile(pattern, bits);
        } catch (PatternSyntaxException e) {
            return "{\"status\":\"error\",\"message\":" + quote("compile: " + e.getMessage()) + "}";
        }
        @SuppressWarnings("unchecked")
        Map<String, Integer> names = (Map<String, Integer>) namedGroups.invoke(p);
        List<String> byNumber = new ArrayList<>(names.keySet());
        byNumber.sort((a, b) -> names.get(a) - names.get(b));
        Matcher m = p.matcher(text);
        StringBuilder sb = new StringBuilder();
        if (op.equals("test")) {
            sb.append("{\"status\":\"ok\",\"matches\":[");
            boolean first = true;
            while (m.find()) {
                if (!first) sb.append(',');
                first = false;
                sb.append("{\"match\":").append(quote(m.group())).append(",\"index\":").append(m.start());
                sb.append(",\"captures\":[");
                for (int g = 1; g <= m.groupCount(); g++) {
                    if (g > 1) sb.append(',');
                    sb.append(m.group(g) == null ? "null" : quote(m.group(g)));
                }
                sb.append("],\"groups\":{");
                boolean firstName = true;
                for (String name : byNumber) {
                    if (m.group(name) == null) continue;
                    if (!firstName) sb.append(',');
                    firstName = false;
                    sb.append(quote(name)).append(':').append(quote(m.group(name)));
                }
                sb.append("}}");
            }
            return sb.append("]}").toString();
        }
        StringBuilder result = new StringBuilder();
        StringBuilder triples = new StringBuilder();
        int previousEnd = 0;
        while (m.find()) {
            // appendReplacement adds the text since the previous match, then the expansion.
            StringBuilder piece = new StringBuilder();
            m.appendReplacement(piece, replacement);
            String expansion = piece.substring(m.start() - previousEnd);
            previousEnd = m.end();
            result.append(piece);
            if (triples.length() > 0) triples.append(',');
            triples.append('[').append(m.start()).append(',').append(m.end()).append(',').append(quote(expansion))
                    .append(']');
        }
        m.appendTail(result);
        return "{\"status\":\"ok_replace\",\"result\":" + quote(result.toString()) + ",\"replacements\":[" + triples
                + "]}";
    }

    static String quote(String s) {
        StringBuilder sb = new StringBuilder("\"");
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            boolean paired = Character.isHighSurrogate(c) ? i + 1 < s.length() && Character.isLowSurrogate(s.charAt(i + 1))
                    : !Character.isLowSurrogate(c) || (i > 0 && Character.isHighSurrogate(s.charAt(i - 1)));
            // The engine's UTF-8 output cannot carry half a pair; it writes '?'.
            if (!paired) sb.append('?');
            else if (c == '"' || c == '\\') sb.append('\\').append(c);
            else if (c < 0x20 || c > 0x7e) sb.append(String.format("\\u%04x", (int) c));
            else sb.append(c);
        }
        return sb.append('"').toString();
    }
}
