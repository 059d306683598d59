package tavelbrook;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The request reader: one JSON object from the start of a line, whatever
 * follows it ignored. Its messages name the position of the fault, counted in
 * UTF-16 code units from the start of the trimmed line, and reach the host
 * as the error reply, so their wording is part of the protocol.
 */
public final class JsonParser {
    /**
     * Nesting beyond this is refused with a message of its own rather than
     * left to the thread's stack, whose depth would vary with the JVM.
     */
    static final int MAX_DEPTH = 512;

    private final String s;
    private int pos;
    private int depth;
    /**
     * Where the next quotation mark and backslash are (-1: none left), kept so
     * that a string full of escapes is still scanned once, not once per escape.
     */
    private int nextQuote = NOT_SEARCHED;
    private int nextBackslash = NOT_SEARCHED;
    private static final int NOT_SEARCHED = -2;

    private JsonParser(String s) {
        this.s = s;
    }

    private static int minPosition(int a, int b) {
        return a < 0 ? b : b < 0 ? a : Math.min(a, b);
    }

    /** Reads the object at the start of {@code line}; JSON null values come back as null. */
    public static Map<String, Object> parseObject(String line) {
        // String.trim drops every code unit at or below U+0020 from both ends.
        return new JsonParser(line.trim()).parseObjectImpl();
    }

    char peek() {
        if (pos >= s.length()) {
            throw new SidecarException("unexpected EOF at " + pos);
        }
        return s.charAt(pos);
    }

    /**
     * Between tokens: Java's own notion of white space (the ASCII controls
     * U+0009..U+000D and U+001C..U+001F, and the Unicode separators except the
     * no-break spaces), which is wider in places than the trimming above.
     */
    void skipWs() {
        while (pos < s.length() && Character.isWhitespace(s.charAt(pos))) {
            pos++;
        }
    }

    Map<String, Object> parseObjectImpl() {
        Map<String, Object> map = new HashMap<>();
        skipWs();
        if (peek() != '{') {
            throw new SidecarException("expected '{' at " + pos);
        }
        pos++;
        enter();
        skipWs();
        if (peek() == '}') {
            pos++;
            depth--;
            return map;
        }
        while (true) {
            skipWs();
            String key = parseString();
            skipWs();
            if (peek() != ':') {
                throw new SidecarException("expected ':' at " + pos);
            }
            pos++;
            skipWs();
            map.put(key, parseValue());
            skipWs();
            if (consumeObjectSeparator()) {
                depth--;
                return map;
            }
        }
    }

    List<Object> parseArray() {
        pos++; // the opening bracket, already seen by parseValue
        enter();
        List<Object> list = new ArrayList<>();
        skipWs();
        if (peek() == ']') {
            pos++;
            depth--;
            return list;
        }
        while (true) {
            skipWs();
            list.add(parseValue());
            skipWs();
            if (consumeArraySeparator()) {
                depth--;
                return list;
            }
        }
    }

    private void enter() {
        if (++depth > MAX_DEPTH) {
            throw new SidecarException("nesting deeper than " + MAX_DEPTH + " at " + pos);
        }
    }

    boolean consumeObjectSeparator() {
        char c = peek();
        if (c == ',') {
            pos++;
            return false;
        }
        if (c == '}') {
            pos++;
            return true;
        }
        throw new SidecarException("expected ',' or '}' at " + pos);
    }

    boolean consumeArraySeparator() {
        char c = peek();
        if (c == ',') {
            pos++;
            return false;
        }
        if (c == ']') {
            pos++;
            return true;
        }
        throw new SidecarException("expected ',' or ']' at " + pos);
    }

    Object parseValue() {
        char c = peek();
        if (c == '"') {
            return parseString();
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            return parseNumber();
        }
        if (c == 't' || c == 'f') {
            return parseBool();
        }
        if (c == 'n') {
            return parseNull();
        }
        if (c == '{') {
            return parseObjectImpl();
        }
        if (c == '[') {
            return parseArray();
        }
        throw new SidecarException("unexpected '" + c + "' at " + pos);
    }

    Boolean parseBool() {
        if (s.startsWith("true", pos)) {
            pos += 4;
            return Boolean.TRUE;
        }
        if (s.startsWith("false", pos)) {
            pos += 5;
            return Boolean.FALSE;
        }
        throw new SidecarException("expected bool at " + pos);
    }

    Object parseNull() {
        if (s.startsWith("null", pos)) {
            pos += 4;
            return null;
        }
        throw new SidecarException("expected null at " + pos);
    }

    /**
     * Takes a generous run of number-like code units and lets the platform's
     * readers judge it; their own NumberFormatException is the error reply
     * for text such as a lone minus sign.
     */
    Number parseNumber() {
        int start = pos;
        if (peek() == '-') {
            pos++;
        }
        while (pos < s.length()) {
            char c = s.charAt(pos);
            if (Character.isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
                pos++;
            } else {
                break;
            }
        }
        String text = s.substring(start, pos);
        try {
            return Long.parseLong(text);
        } catch (NumberFormatException notAnInteger) {
            return Double.parseDouble(text);
        }
    }

    String parseString() {
        if (peek() != '"') {
            throw new SidecarException("expected '\"' at " + pos);
        }
        pos++;
        StringBuilder out = new StringBuilder();
        int n = s.length();
        while (true) {
            // The plain run up to the next quote or backslash is found with
            // indexOf, which the JVM vectorises: request texts can be megabytes.
            int runStart = pos;
            if (nextQuote != -1 && nextQuote < pos) {
                nextQuote = s.indexOf('"', pos);
            }
            if (nextBackslash != -1 && nextBackslash < pos) {
                nextBackslash = s.indexOf('\\', pos);
            }
            pos = minPosition(minPosition(nextQuote, nextBackslash), n);
            if (pos == nextQuote && out.length() == 0) {
                pos++;
                return s.substring(runStart, nextQuote); // no escapes: one copy, no builder
            }
            out.append(s, runStart, pos);
            if (pos >= n) {
                throw new SidecarException("unterminated string");
            }
            char c = s.charAt(pos++);
            if (c == '"') {
                return out.toString();
            }
            if (pos >= n) {
                throw new SidecarException("unterminated string");
            }
            char e = s.charAt(pos);
            switch (e) {
                case '"': case '/': case '\\': out.append(e); pos++; break;
                case 'b': out.append('\b'); pos++; break;
                case 'f': out.append('\f'); pos++; break;
                case 'n': out.append('\n'); pos++; break;
                case 'r': out.append('\r'); pos++; break;
                case 't': out.append('\t'); pos++; break;
                case 'u': {
                    int first = pos + 1;
                    if (first + 4 > n) {
                        throw new SidecarException("bad \\u escape at " + first);
                    }
                    // parseInt also takes a sign; a negative value wraps to a code unit.
                    out.append((char) Integer.parseInt(s.substring(first, first + 4), 16));
                    pos = first + 4;
                    break;
                }
                default:
                    throw new SidecarException("bad escape \\" + e + " at " + pos);
            }
        }
    }
}
