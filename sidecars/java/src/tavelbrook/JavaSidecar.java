package tavelbrook;

import java.io.BufferedOutputStream;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.regex.PatternSyntaxException;

/**
 * The Java-flavour engine program: one JSON request per input line, one JSON
 * reply per output line, matched by java.util.regex. Offsets are UTF-16 code
 * units, the platform's own string unit. Nothing is kept between requests.
 */
public final class JavaSidecar {
    private JavaSidecar() {
    }

    /**
     * Arguments are not read: the host passes a JVM option it would like set,
     * and the launcher deals with it. No signal handlers are installed here, so
     * a kill from the host ends the process at once.
     */
    public static void main(String[] args) {
        // Explicit UTF-8 both ways: the JVM's default charset follows the locale.
        // The encoder writes a lone surrogate as '?'. PrintStream swallows write
        // failures: a host that went away is noticed at the end of the input.
        LineReader in = new LineReader(new FileInputStream(FileDescriptor.in));
        PrintStream out = new PrintStream(
                new BufferedOutputStream(new FileOutputStream(FileDescriptor.out), 1 << 16), false,
                StandardCharsets.UTF_8);
        try {
            String line;
            while ((line = in.readLine()) != null) {
                out.print(processLine(line));
                out.print('\n');
                out.flush();
            }
        } catch (IOException | RuntimeException | Error e) {
            System.err.println("[tavelbrook-java-engine] fatal: " + e.getClass().getName() + ": " + e.getMessage());
            System.err.flush();
        }
    }

    /** One request line to one reply line; every failure becomes an error reply. */
    static String processLine(String line) {
        try {
            return handle(JsonParser.parseObject(line));
        } catch (Throwable t) {
            // Stack overflow and exhausted memory included: the stack has unwound
            // by now and the next request starts afresh.
            String message = t.getMessage();
            return errorResponse(message != null ? message : t.getClass().getSimpleName());
        }
    }

    static String handle(Map<String, Object> request) {
        String op = stringField(request, "op", "test");
        String pattern = stringField(request, "pattern", "");
        String flags = stringField(request, "flags", "");
        String text = stringField(request, "text", "");
        Pattern compiled;
        try {
            compiled = Pattern.compile(pattern, flagsToBits(flags));
        } catch (PatternSyntaxException e) {
            return errorResponse("compile: " + syntaxErrorText(e));
        }
        try {
            switch (op) {
                case "test":
                    return testOp(compiled, text);
                case "replace":
                    return replaceOp(compiled, text, stringField(request, "replacement", ""));
                default:
                    return errorResponse("unknown op: " + op);
            }
        } catch (StackOverflowError e) {
            // java.util.regex recurses once per repetition of some groups, so
            // a long text can exhaust the stack of a pattern that compiled:
            // a failure of the run, which the host reports as such, not a
            // word on the pattern.
            return errorResponse("RuntimeError: StackOverflowError");
        }
    }

    static String stringField(Map<String, Object> request, String key, String fallback) {
        Object value = request.get(key);
        return value instanceof String ? (String) value : fallback;
    }

    static int flagsToBits(String flags) {
        int bits = 0;
        if (flags.indexOf('i') >= 0) {
            bits |= Pattern.CASE_INSENSITIVE | Pattern.UNICODE_CASE;
        }
        if (flags.indexOf('m') >= 0) {
            bits |= Pattern.MULTILINE;
        }
        if (flags.indexOf('s') >= 0) {
            bits |= Pattern.DOTALL;
        }
        if (flags.indexOf('x') >= 0) {
            bits |= Pattern.COMMENTS;
        }
        return bits;
    }

    /**
     * The platform's own message uses the system line separator; the reply is
     * built here with line feeds so that it reads the same on every system.
     */
    static String syntaxErrorText(PatternSyntaxException e) {
        StringBuilder sb = new StringBuilder(e.getDescription());
        int index = e.getIndex();
        String pattern = e.getPattern();
        if (index >= 0) {
            sb.append(" near index ").append(index);
        }
        sb.append('\n').append(pattern);
        if (index >= 0 && pattern != null && index < pattern.length()) {
            sb.append('\n');
            for (int i = 0; i < index; i++) {
                sb.append(pattern.charAt(i) == '\t' ? '\t' : ' ');
            }
            sb.append('^');
        }
        return sb.toString();
    }

    /*
     * The limits of the desktop program's own search loops: a search stops
     * where they would give up, with the message the desktop program turns
     * into the same typed error.
     */
    static final int RESULT_LIMIT = 10000;
    static final long OUTPUT_LIMIT_BYTES = 10000000L;
    static final String MATCH_LIMIT = "SafetyLimitExceeded: Match 10000";
    static final String REPLACEMENT_LIMIT = "SafetyLimitExceeded: Replacement 10000";
    static final String OUTPUT_LIMIT = "OutputTooLarge: 10000000";

    /**
     * Whether the loops would search again after the found-th match: only an
     * empty match at the very end of the text ends them by itself.
     */
    static boolean pastLimit(int found, int start, int end, int length) {
        return found >= RESULT_LIMIT && !(start == end && end == length);
    }

    /** The UTF-8 length of s[from, to), each half of a surrogate pair counted as two bytes. */
    static long utf8Length(CharSequence s, int from, int to) {
        long n = 0;
        for (int i = from; i < to; i++) {
            char c = s.charAt(i);
            n += c < 0x80 ? 1 : (c < 0x800 || Character.isSurrogate(c)) ? 2 : 3;
        }
        return n;
    }

    static String testOp(Pattern pattern, String text) {
        Matcher m = pattern.matcher(text);
        StringBuilder sb = new StringBuilder("{\"status\":\"ok\",\"matches\":[");
        int found = 0;
        while (m.find()) {
            if (found > 0) {
                sb.append(',');
            }
            found++;
            matchToJson(sb, m);
            if (pastLimit(found, m.start(), m.end(), text.length())) {
                return errorResponse(MATCH_LIMIT);
            }
        }
        return sb.append("]}").toString();
    }

    static void matchToJson(StringBuilder sb, Matcher m) {
        sb.append("{\"match\":");
        JsonWriter.append(sb, m.group());
        sb.append(",\"index\":").append(m.start()).append(",\"captures\":[");
        for (int g = 1; g <= m.groupCount(); g++) {
            if (g > 1) {
                sb.append(',');
            }
            String group = m.group(g);
            if (group == null) {
                sb.append("null");
            } else {
                JsonWriter.append(sb, group);
            }
        }
        sb.append("],\"groups\":{");
        boolean first = true;
        for (Map.Entry<String, String> named : extractNamedGroups(m).entrySet()) {
            if (!first) {
                sb.append(',');
            }
            first = false;
            JsonWriter.append(sb, named.getKey());
            sb.append(':');
            JsonWriter.append(sb, named.getValue());
        }
        sb.append("}}");
    }

    /** What one match leaves for the template expansion, taken before any text is built. */
    private static final class MatchRecord {
        final int start;
        final int end;
        final String whole;
        final String[] groups;
        final Map<String, String> named;

        MatchRecord(Matcher m) {
            start = m.start();
            end = m.end();
            whole = m.group();
            groups = new String[m.groupCount()];
            for (int g = 1; g <= groups.length; g++) {
                groups[g - 1] = m.group(g);
            }
            named = extractNamedGroups(m);
        }
    }

    static String replaceOp(Pattern pattern, String text, String replacement) {
        try {
            Matcher m = pattern.matcher(text);
            List<MatchRecord> records = new ArrayList<>();
            while (m.find()) {
                records.add(new MatchRecord(m));
                if (pastLimit(records.size(), m.start(), m.end(), text.length())) {
                    break;
                }
            }
            // Matches come in ascending order and never overlap, so the result is
            // built front to back in one pass; splicing from the last match to the
            // first gives the same text but costs a shift of the tail per match.
            StringBuilder result = new StringBuilder(text.length());
            StringBuilder triples = new StringBuilder();
            int copiedTo = 0;
            long outputBytes = 0;
            for (MatchRecord r : records) {
                String expansion = expandJavaTemplate(replacement, r.whole, r.groups, r.named);
                result.append(text, copiedTo, r.start).append(expansion);
                outputBytes += utf8Length(text, copiedTo, r.start) + utf8Length(expansion, 0, expansion.length());
                if (outputBytes > OUTPUT_LIMIT_BYTES) {
                    return errorResponse(OUTPUT_LIMIT);
                }
                copiedTo = r.end;
                if (triples.length() > 0) {
                    triples.append(',');
                }
                triples.append('[').append(r.start).append(',').append(r.end).append(',');
                JsonWriter.append(triples, expansion);
                triples.append(']');
            }
            if (!records.isEmpty()) {
                MatchRecord last = records.get(records.size() - 1);
                if (pastLimit(records.size(), last.start, last.end, text.length())) {
                    return errorResponse(REPLACEMENT_LIMIT);
                }
            }
            if (outputBytes + utf8Length(text, copiedTo, text.length()) > OUTPUT_LIMIT_BYTES) {
                return errorResponse(OUTPUT_LIMIT);
            }
            result.append(text, copiedTo, text.length());
            StringBuilder sb = new StringBuilder(result.length() + triples.length() + 48);
            sb.append("{\"status\":\"ok_replace\",\"result\":");
            JsonWriter.append(sb, result.toString());
            sb.append(",\"replacements\":[").append(triples).append("]}");
            return sb.toString();
        } catch (RuntimeException e) {
            return errorResponse("replace: " + e.getMessage());
        }
    }

    static String errorResponse(String message) {
        StringBuilder sb = new StringBuilder("{\"status\":\"error\",\"message\":");
        JsonWriter.append(sb, message);
        return sb.append('}').toString();
    }

    /** The text inserted for one match; unknown or absent references insert nothing. */
    static String expandJavaTemplate(String template, String whole, String[] groups, Map<String, String> named) {
        StringBuilder out = new StringBuilder();
        int n = template.length();
        int i = 0;
        while (i < n) {
            char c = template.charAt(i);
            if (c == '\\') {
                if (i + 1 >= n) {
                    out.append('\\');
                    i++;
                    continue;
                }
                char next = template.charAt(i + 1);
                switch (next) {
                    case '$': out.append('$'); i += 2; break;
                    case '\\': out.append('\\'); i += 2; break;
                    case 'n': out.append('\n'); i += 2; break;
                    case 'r': out.append('\r'); i += 2; break;
                    case 't': out.append('\t'); i += 2; break;
                    default: out.append('\\'); i++; break;
                }
                continue;
            }
            if (c != '$' || i + 1 >= n) {
                out.append(c);
                i++;
                continue;
            }
            char next = template.charAt(i + 1);
            if (next == '{') {
                int close = template.indexOf('}', i + 2);
                if (close > i + 2) {
                    out.append(bracedReference(template.substring(i + 2, close), whole, groups, named));
                    i = close + 1;
                } else {
                    out.append("${");
                    i += 2;
                }
            } else if (next >= '0' && next <= '9') {
                // As Matcher.appendReplacement reads the number: its first digit,
                // then each further digit while the number stays a group of the
                // pattern, so with one group "$10" is group 1 followed by a 0.
                int number = next - '0';
                int j = i + 2;
                while (j < n && template.charAt(j) >= '0' && template.charAt(j) <= '9') {
                    int longer = number * 10 + (template.charAt(j) - '0');
                    if (longer > groups.length) {
                        break;
                    }
                    number = longer;
                    j++;
                }
                if (number == 0) {
                    out.append(whole);
                } else if (number <= groups.length && groups[number - 1] != null) {
                    out.append(groups[number - 1]);
                }
                i = j;
            } else {
                out.append('$');
                i++;
            }
        }
        return out.toString();
    }

    private static String bracedReference(String name, String whole, String[] groups, Map<String, String> named) {
        String byName = named.get(name);
        if (byName != null) {
            return byName;
        }
        int number;
        try {
            number = Integer.parseInt(name); // sign and any Unicode decimal digits allowed
        } catch (NumberFormatException notANumber) {
            return "";
        }
        if (number == 0) {
            return whole;
        }
        if (number >= 1 && number <= groups.length && groups[number - 1] != null) {
            return groups[number - 1];
        }
        return "";
    }

    /**
     * The named groups that took part in the current match, in the order their
     * names first appear in the pattern. Java 17 does not list a pattern's group
     * names, so the source is scanned for "(?<name" and each name is asked of
     * the matcher.
     */
    static Map<String, String> extractNamedGroups(Matcher m) {
        Map<String, String> named = new LinkedHashMap<>();
        String source = m.pattern().pattern();
        int pos = 0;
        while (pos < source.length()) {
            pos = scanNamedGroupAt(source, pos, m, named);
        }
        return named;
    }

    static int scanNamedGroupAt(String source, int pos, Matcher m, Map<String, String> named) {
        char c = source.charAt(pos);
        if (c == '\\' && pos + 1 < source.length()) {
            return pos + 2;
        }
        if (pos + 4 <= source.length() && source.startsWith("(?<", pos)) {
            char fourth = source.charAt(pos + 3);
            if (fourth != '=' && fourth != '!') {
                int close = source.indexOf('>', pos + 3);
                if (close < 0) {
                    return pos + 1;
                }
                String name = source.substring(pos + 3, close);
                String value = safeGroup(m, name);
                if (value != null && !named.containsKey(name)) {
                    named.put(name, value);
                }
                return close + 1;
            }
        }
        return pos + 1;
    }

    static String safeGroup(Matcher m, String name) {
        try {
            return m.group(name);
        } catch (IllegalArgumentException noSuchGroup) {
            return null;
        }
    }
}
