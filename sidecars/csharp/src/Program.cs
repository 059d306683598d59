// The .NET-flavour engine program: one JSON request per input line, one JSON
// reply per output line, matched by System.Text.RegularExpressions. Offsets
// are UTF-16 code units, the platform's string unit. Nothing is kept between
// requests.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using System.Text.RegularExpressions;

namespace TavelBrook.CSharpEngine
{
    static class Program
    {
        static int Main(string[] args)
        {
            // UTF-8 both ways whatever the locale: bytes that are not UTF-8 read
            // as U+FFFD, and no byte-order mark is written.
            var input = new StreamReader(Console.OpenStandardInput(), new UTF8Encoding(false, false), false, 1 << 16);
            var output = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false, false), 1 << 16);
            string line;
            while ((line = input.ReadLine()) != null)
            {
                string reply;
                try
                {
                    reply = HandleRequest(line);
                }
                catch (Exception e)
                {
                    reply = AppJsonContext.Write(new ErrorResponse { Message = e.Message });
                }
                output.Write(reply);
                output.Write('\n');
                output.Flush();
            }
            return 0;
        }

        internal static string HandleRequest(string line)
        {
            SidecarRequest request = AppJsonContext.ReadRequest(line);
            RegexOptions options = OptionsFrom(request.Flags);
            Regex regex;
            try
            {
                regex = new Regex(request.Pattern, options);
            }
            catch (ArgumentException e)
            {
                return AppJsonContext.Write(new ErrorResponse { Message = "compile: " + e.Message });
            }
            if (request.Op == "replace")
                return Replace(regex, request.Text, request.Replacement ?? "");
            return Test(regex, request.Text);
        }

        static RegexOptions OptionsFrom(string flags)
        {
            var options = RegexOptions.None;
            if (flags.IndexOf('i') >= 0) options |= RegexOptions.IgnoreCase;
            if (flags.IndexOf('m') >= 0) options |= RegexOptions.Multiline;
            if (flags.IndexOf('n') >= 0) options |= RegexOptions.ExplicitCapture;
            if (flags.IndexOf('s') >= 0) options |= RegexOptions.Singleline;
            if (flags.IndexOf('x') >= 0) options |= RegexOptions.IgnorePatternWhitespace;
            return options;
        }

        // The limits of the desktop program's own search loops: a search stops
        // where they would give up, with the message the desktop program turns
        // into the same typed error.
        const int ResultLimit = 10000;
        const long OutputLimitBytes = 10000000;

        static string LimitReply(string message)
        {
            return AppJsonContext.Write(new ErrorResponse { Message = message });
        }

        // Whether the loops would search again after the found-th match: only
        // an empty match at the very end of the text ends them by itself.
        static bool PastLimit(int found, Match m, string text)
        {
            return found >= ResultLimit && !(m.Length == 0 && m.Index == text.Length);
        }

        // The UTF-8 length of s[from, to), each half of a surrogate pair
        // counted as two bytes.
        static long Utf8Length(string s, int from, int to)
        {
            long n = 0;
            for (int i = from; i < to; i++)
            {
                char c = s[i];
                n += c < 0x80 ? 1 : (c < 0x800 || char.IsSurrogate(c)) ? 2 : 3;
            }
            return n;
        }

        static string Test(Regex regex, string text)
        {
            var response = new OkResponse();
            int[] numbers = regex.GetGroupNumbers();
            for (Match m = regex.Match(text); m.Success; m = m.NextMatch())
            {
                if (PastLimit(response.Matches.Count + 1, m, text))
                    return LimitReply("SafetyLimitExceeded: Match 10000");
                var dto = new MatchDto { Match = m.Value, Index = m.Index };
                // Group numbers may leave gaps, (?<5>a) being group 5 of two:
                // the captures follow the numbers the pattern has, in order.
                for (int k = 1; k < numbers.Length; k++)
                {
                    Group g = m.Groups[numbers[k]];
                    dto.Captures.Add(g.Success ? g.Value : null);
                    string name = regex.GroupNameFromNumber(numbers[k]);
                    if (name.Length > 0 && !IsInt32(name) && g.Success)
                        SetGroup(dto.Groups, name, g.Value);
                }
                response.Matches.Add(dto);
            }
            return AppJsonContext.Write(response);
        }

        static void SetGroup(List<KeyValuePair<string, string>> groups, string name, string value)
        {
            for (int i = 0; i < groups.Count; i++)
            {
                if (groups[i].Key == name)
                {
                    groups[i] = new KeyValuePair<string, string>(name, value);
                    return;
                }
            }
            groups.Add(new KeyValuePair<string, string>(name, value));
        }

        static bool IsInt32(string s)
        {
            int unused;
            return int.TryParse(s, NumberStyles.Integer, CultureInfo.InvariantCulture, out unused);
        }

        static string Replace(Regex regex, string text, string template)
        {
            var matches = new List<Match>();
            for (Match m = regex.Match(text); m.Success; m = m.NextMatch())
            {
                matches.Add(m);
                if (PastLimit(matches.Count, m, text))
                    break;
            }
            // Matches come in ascending order and never overlap, so the result is
            // built front to back in one pass; splicing from the last match to the
            // first gives the same text but costs a copy of the tail per match.
            var result = new StringBuilder(text.Length);
            var entries = new StringBuilder();
            int copiedTo = 0;
            long outputBytes = 0;
            foreach (Match m in matches)
            {
                string expansion = ExpandReplacement(template, regex, m, text);
                result.Append(text, copiedTo, m.Index - copiedTo).Append(expansion);
                outputBytes += Utf8Length(text, copiedTo, m.Index) + Utf8Length(expansion, 0, expansion.Length);
                if (outputBytes > OutputLimitBytes)
                    return LimitReply("OutputTooLarge: 10000000");
                copiedTo = m.Index + m.Length;
                if (entries.Length > 0)
                    entries.Append(',');
                entries.Append('[').Append(m.Index.ToString(CultureInfo.InvariantCulture)).Append(',')
                       .Append((m.Index + m.Length).ToString(CultureInfo.InvariantCulture)).Append(',')
                       .Append(JsonQuote(expansion)).Append(']');
            }
            if (matches.Count > 0 && PastLimit(matches.Count, matches[matches.Count - 1], text))
                return LimitReply("SafetyLimitExceeded: Replacement 10000");
            if (outputBytes + Utf8Length(text, copiedTo, text.Length) > OutputLimitBytes)
                return LimitReply("OutputTooLarge: 10000000");
            result.Append(text, copiedTo, text.Length - copiedTo);
            return "{\"status\":\"ok_replace\",\"result\":" + JsonQuote(result.ToString()) +
                   ",\"replacements\":[" + entries + "]}";
        }

        // The text inserted for one match, read as Regex.Replace reads its
        // replacement, so that the template written into a C# snippet gives
        // there what it gives here. A reference to a group the pattern does
        // not have is written as it stands ("$10" with one group stays "$10"),
        // and one to a group that took no part inserts nothing; a $ that starts
        // nothing known stands for itself. A backslash is no escape: "\\" is
        // two backslashes and "\n" a backslash and an n, as in .NET.
        internal static string ExpandReplacement(string template, Regex regex, Match m, string text)
        {
            var sb = new StringBuilder();
            int n = template.Length;
            int i = 0;
            while (i < n)
            {
                char c = template[i];
                if (c != '$' || i + 1 >= n)
                {
                    sb.Append(c);
                    i++;
                    continue;
                }
                char next = template[i + 1];
                if (next == '$')
                {
                    sb.Append('$');
                    i += 2;
                }
                else if (next == '&')
                {
                    sb.Append(m.Value);
                    i += 2;
                }
                else if (next == '\'')
                {
                    sb.Append(text, m.Index + m.Length, text.Length - m.Index - m.Length);
                    i += 2;
                }
                else if (next == '`')
                {
                    sb.Append(text, 0, m.Index);
                    i += 2;
                }
                else if (next == '{')
                {
                    int close = template.IndexOf('}', i + 2);
                    Group braced = close > i + 2 ? BracedGroup(template.Substring(i + 2, close - i - 2), regex, m) : null;
                    if (braced != null)
                    {
                        if (braced.Success)
                            sb.Append(braced.Value);
                        i = close + 1;
                    }
                    else
                    {
                        sb.Append("${");
                        i += 2;
                    }
                }
                else if (next >= '0' && next <= '9')
                {
                    int j = i + 1;
                    long number = 0;
                    while (j < n && template[j] >= '0' && template[j] <= '9')
                    {
                        if (number <= int.MaxValue)
                            number = number * 10 + (template[j] - '0');
                        j++;
                    }
                    // By number, not by position: (?<5>x) is group 5 of two.
                    if (number <= int.MaxValue && IsGroup(regex, (int)number))
                    {
                        if (m.Groups[(int)number].Success)
                            sb.Append(m.Groups[(int)number].Value);
                        i = j;
                    }
                    else
                    {
                        sb.Append('$');
                        i++;
                    }
                }
                else
                {
                    sb.Append('$');
                    i++;
                }
            }
            return sb.ToString();
        }

        static bool IsGroup(Regex regex, int number)
        {
            return regex.GroupNameFromNumber(number).Length > 0;
        }

        // The group a braced reference names: by number when it reads as one
        // (blanks and a sign allowed), else by name; null when there is none.
        static Group BracedGroup(string name, Regex regex, Match m)
        {
            int number;
            if (int.TryParse(name, NumberStyles.Integer, CultureInfo.InvariantCulture, out number) && IsGroup(regex, number))
                return m.Groups[number];
            return regex.GroupNumberFromName(name) >= 0 ? m.Groups[name] : null;
        }

        // The replace reply's own quoting: only what JSON demands is escaped,
        // non-ASCII goes out as UTF-8. Half a surrogate pair becomes U+FFFD,
        // one code unit for one, so every offset stays as it was.
        internal static string JsonQuote(string s)
        {
            var sb = new StringBuilder(s.Length + 2);
            sb.Append('"');
            for (int i = 0; i < s.Length; i++)
            {
                char c = s[i];
                switch (c)
                {
                    case '"': sb.Append("\\\""); break;
                    case '\\': sb.Append("\\\\"); break;
                    case '\b': sb.Append("\\b"); break;
                    case '\t': sb.Append("\\t"); break;
                    case '\n': sb.Append("\\n"); break;
                    case '\f': sb.Append("\\f"); break;
                    case '\r': sb.Append("\\r"); break;
                    default:
                        if (c < 0x20)
                            sb.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                        else if (char.IsSurrogate(c) && Surrogates.IsLone(s, i))
                            sb.Append('\uFFFD');
                        else
                            sb.Append(c);
                        break;
                }
            }
            return sb.Append('"').ToString();
        }
    }
}
