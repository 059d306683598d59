// Reading a request and writing the test and error replies. No JSON library
// is available to this program, so both directions are written here, to the
// rules of the serializer the replies were first produced with: strict JSON
// in, compact JSON out, non-ASCII and HTML-sensitive characters escaped as
// \uXXXX with upper-case digits.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace TavelBrook.CSharpEngine
{
    sealed class JsonReadException : Exception
    {
        public JsonReadException(string message) : base(message) { }
    }

    static class AppJsonContext
    {
        // The reading depth the serializer allows by default.
        const int MaxDepth = 64;

        // ---- reading ----

        // One JSON value must fill the line (white space around it allowed):
        // null gives every default, an object sets the keys it holds.
        public static SidecarRequest ReadRequest(string line)
        {
            var r = new Reader(line);
            r.SkipWs();
            var request = new SidecarRequest();
            if (r.AtEnd)
                throw r.Fail("expected a value");
            if (r.Peek == 'n')
            {
                r.Literal("null");
            }
            else if (r.Peek == '{')
            {
                ReadRequestObject(r, request);
            }
            else
            {
                r.SkipValue(0);
                throw new JsonReadException("expected an object or null for SidecarRequest");
            }
            r.SkipWs();
            if (!r.AtEnd)
                throw r.Fail("text after the JSON value");
            return request;
        }

        static void ReadRequestObject(Reader r, SidecarRequest request)
        {
            r.Expect('{');
            r.SkipWs();
            if (r.TryTake('}'))
                return;
            while (true)
            {
                r.SkipWs();
                string key = r.String();
                r.SkipWs();
                r.Expect(':');
                r.SkipWs();
                switch (key)
                {
                    case "op": request.Op = r.StringOrNull(key); break;
                    case "pattern": request.Pattern = r.StringOrNull(key); break;
                    case "flags": request.Flags = r.StringOrNull(key); break;
                    case "text": request.Text = r.StringOrNull(key); break;
                    case "replacement": request.Replacement = r.StringOrNull(key); break;
                    default: r.SkipValue(1); break;
                }
                r.SkipWs();
                if (r.TryTake('}'))
                    return;
                r.Expect(',');
            }
        }

        sealed class Reader
        {
            readonly string s;
            int pos;

            public Reader(string s) { this.s = s; }

            public bool AtEnd { get { return pos >= s.Length; } }
            public char Peek { get { return s[pos]; } }

            public JsonReadException Fail(string what)
            {
                return new JsonReadException("invalid JSON at " + pos + ": " + what);
            }

            // JSON white space only: space, tab, line feed, carriage return.
            public void SkipWs()
            {
                while (pos < s.Length && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
                    pos++;
            }

            public bool TryTake(char c)
            {
                if (pos < s.Length && s[pos] == c)
                {
                    pos++;
                    return true;
                }
                return false;
            }

            public void Expect(char c)
            {
                if (AtEnd)
                    throw Fail("unexpected end, expected '" + c + "'");
                if (s[pos] != c)
                    throw Fail("expected '" + c + "'");
                pos++;
            }

            public void Literal(string word)
            {
                if (string.CompareOrdinal(s, pos, word, 0, word.Length) != 0)
                    throw Fail("invalid literal, expected " + word);
                pos += word.Length;
            }

            public string StringOrNull(string key)
            {
                if (!AtEnd && s[pos] == 'n')
                {
                    Literal("null");
                    return null;
                }
                if (AtEnd || s[pos] != '"')
                    throw Fail("the value of '" + key + "' is not a string or null");
                return String();
            }

            public string String()
            {
                if (AtEnd || s[pos] != '"')
                    throw Fail("expected a string");
                pos++;
                var sb = new StringBuilder();
                while (true)
                {
                    int run = pos;
                    while (pos < s.Length && s[pos] != '"' && s[pos] != '\\' && s[pos] >= ' ')
                        pos++;
                    sb.Append(s, run, pos - run);
                    if (AtEnd)
                        throw Fail("unterminated string");
                    char c = s[pos];
                    if (c == '"')
                    {
                        pos++;
                        return sb.ToString();
                    }
                    if (c < ' ')
                        throw Fail("control character in a string");
                    pos++;
                    if (AtEnd)
                        throw Fail("unterminated string");
                    char e = s[pos++];
                    switch (e)
                    {
                        case '"': sb.Append('"'); break;
                        case '\\': sb.Append('\\'); break;
                        case '/': sb.Append('/'); break;
                        case 'b': sb.Append('\b'); break;
                        case 'f': sb.Append('\f'); break;
                        case 'n': sb.Append('\n'); break;
                        case 'r': sb.Append('\r'); break;
                        case 't': sb.Append('\t'); break;
                        case 'u':
                            int code;
                            if (pos + 4 > s.Length || !IsHex4(pos) ||
                                !int.TryParse(s.Substring(pos, 4), NumberStyles.AllowHexSpecifier,
                                              CultureInfo.InvariantCulture, out code))
                                throw Fail("bad \\u escape");
                            sb.Append((char)code);
                            pos += 4;
                            break;
                        default:
                            pos--;
                            throw Fail("bad escape");
                    }
                }
            }

            bool IsHex4(int at)
            {
                for (int i = at; i < at + 4; i++)
                    if (!Uri.IsHexDigit(s[i]))
                        return false;
                return true;
            }

            // A value of a key outside the request's table: read for validity, then dropped.
            public void SkipValue(int depth)
            {
                if (depth > MaxDepth)
                    throw Fail("nesting deeper than " + MaxDepth);
                if (AtEnd)
                    throw Fail("expected a value");
                char c = s[pos];
                switch (c)
                {
                    case '"': String(); return;
                    case 't': Literal("true"); return;
                    case 'f': Literal("false"); return;
                    case 'n': Literal("null"); return;
                    case '{':
                        pos++;
                        SkipWs();
                        if (TryTake('}'))
                            return;
                        while (true)
                        {
                            SkipWs();
                            String();
                            SkipWs();
                            Expect(':');
                            SkipWs();
                            SkipValue(depth + 1);
                            SkipWs();
                            if (TryTake('}'))
                                return;
                            Expect(',');
                        }
                    case '[':
                        pos++;
                        SkipWs();
                        if (TryTake(']'))
                            return;
                        while (true)
                        {
                            SkipWs();
                            SkipValue(depth + 1);
                            SkipWs();
                            if (TryTake(']'))
                                return;
                            Expect(',');
                        }
                    default:
                        if (c == '-' || (c >= '0' && c <= '9'))
                        {
                            Number();
                            return;
                        }
                        throw Fail("unexpected '" + c + "'");
                }
            }

            // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
            void Number()
            {
                TryTake('-');
                if (TryTake('0')) { }
                else if (!Digits())
                    throw Fail("invalid number");
                if (TryTake('.') && !Digits())
                    throw Fail("invalid number");
                if (TryTake('e') || TryTake('E'))
                {
                    if (!TryTake('+'))
                        TryTake('-');
                    if (!Digits())
                        throw Fail("invalid number");
                }
            }

            bool Digits()
            {
                int start = pos;
                while (pos < s.Length && s[pos] >= '0' && s[pos] <= '9')
                    pos++;
                return pos > start;
            }
        }

        // ---- writing ----

        public static string Write(OkResponse response)
        {
            var sb = new StringBuilder("{\"status\":");
            Quote(sb, response.Status);
            sb.Append(",\"matches\":[");
            for (int i = 0; i < response.Matches.Count; i++)
            {
                if (i > 0)
                    sb.Append(',');
                WriteMatch(sb, response.Matches[i]);
            }
            return sb.Append("]}").ToString();
        }

        public static string Write(ErrorResponse response)
        {
            var sb = new StringBuilder("{\"status\":");
            Quote(sb, response.Status);
            if (response.Message != null)
            {
                sb.Append(",\"message\":");
                Quote(sb, response.Message);
            }
            return sb.Append('}').ToString();
        }

        static void WriteMatch(StringBuilder sb, MatchDto m)
        {
            sb.Append('{');
            if (m.Match != null)
            {
                sb.Append("\"match\":");
                Quote(sb, m.Match);
                sb.Append(',');
            }
            sb.Append("\"index\":").Append(m.Index.ToString(CultureInfo.InvariantCulture));
            sb.Append(",\"captures\":[");
            for (int i = 0; i < m.Captures.Count; i++)
            {
                if (i > 0)
                    sb.Append(',');
                if (m.Captures[i] == null)
                    sb.Append("null");
                else
                    Quote(sb, m.Captures[i]);
            }
            sb.Append("],\"groups\":{");
            for (int i = 0; i < m.Groups.Count; i++)
            {
                if (i > 0)
                    sb.Append(',');
                Quote(sb, m.Groups[i].Key);
                sb.Append(':');
                Quote(sb, m.Groups[i].Value);
            }
            sb.Append("}}");
        }

        // The serializer's escaping: everything outside printable ASCII, and the
        // HTML-sensitive & ' + < > `, as \uXXXX; a quotation mark as \u0022.
        // Half a surrogate pair becomes \uFFFD: the host's reader refuses a lone
        // surrogate escape and would drop the engine for a valid request.
        static void Quote(StringBuilder sb, string s)
        {
            sb.Append('"');
            for (int i = 0; i < s.Length; i++)
            {
                char c = s[i];
                switch (c)
                {
                    case '\\': sb.Append("\\\\"); continue;
                    case '\b': sb.Append("\\b"); continue;
                    case '\t': sb.Append("\\t"); continue;
                    case '\n': sb.Append("\\n"); continue;
                    case '\f': sb.Append("\\f"); continue;
                    case '\r': sb.Append("\\r"); continue;
                    case '"': case '&': case '\'': case '+': case '<': case '>': case '`':
                        AppendEscape(sb, c);
                        continue;
                }
                if (c >= 0x20 && c <= 0x7E)
                    sb.Append(c);
                else if (Surrogates.IsLone(s, i))
                    AppendEscape(sb, '\uFFFD');
                else
                    AppendEscape(sb, c);
            }
            sb.Append('"');
        }

        static void AppendEscape(StringBuilder sb, char c)
        {
            sb.Append("\\u").Append(((int)c).ToString("X4", CultureInfo.InvariantCulture));
        }
    }

    static class Surrogates
    {
        // True when s[i] is half of a surrogate pair without its other half.
        public static bool IsLone(string s, int i)
        {
            char c = s[i];
            if (char.IsHighSurrogate(c))
                return i + 1 >= s.Length || !char.IsLowSurrogate(s[i + 1]);
            if (char.IsLowSurrogate(c))
                return i == 0 || !char.IsHighSurrogate(s[i - 1]);
            return false;
        }
    }
}
