package main

import (
	"encoding/binary"
	"strconv"
	"unicode/utf8"
)

// Replies are written by hand into one buffer that is used again for every
// reply (see lineReader for why room is kept), byte for byte as
// encoding/json's Encoder writes the same values: fields in declaration
// order, map keys sorted, strings escaped with its HTML-safe rules.

// appendJSONString appends s as encoding/json writes a string: quotes,
// backslashes and control characters escaped (\n \r \t by name, the rest as
// \u00XX), <, > and & as \u003c \u003e \u0026, U+2028 and U+2029 escaped,
// and each byte that is not part of valid UTF-8 written as \ufffd.
func appendJSONString(dst []byte, s []byte) []byte {
	const hex = "0123456789abcdef"
	dst = append(dst, '"')
	start := 0
	for i := 0; i < len(s); {
		if i += plainJSONRun(s[i:]); i == len(s) {
			break
		}
		if b := s[i]; b < utf8.RuneSelf {
			if plainASCII[b] {
				i++
				continue
			}
			dst = append(dst, s[start:i]...)
			switch b {
			case '\\', '"':
				dst = append(dst, '\\', b)
			case '\n':
				dst = append(dst, '\\', 'n')
			case '\r':
				dst = append(dst, '\\', 'r')
			case '\t':
				dst = append(dst, '\\', 't')
			default:
				dst = append(dst, '\\', 'u', '0', '0', hex[b>>4], hex[b&0xF])
			}
			i++
			start = i
			continue
		}
		r, size := utf8.DecodeRune(s[i:])
		if r == utf8.RuneError && size == 1 {
			dst = append(dst, s[start:i]...)
			dst = append(dst, `\ufffd`...)
			i++
			start = i
			continue
		}
		if r == '\u2028' || r == '\u2029' {
			dst = append(dst, s[start:i]...)
			dst = append(dst, '\\', 'u', '2', '0', '2', hex[r&0xF])
			i += size
			start = i
			continue
		}
		i += size
	}
	dst = append(dst, s[start:]...)
	return append(dst, '"')
}

// needsCare has a high bit set when the word w holds a byte that
// appendJSONString cannot copy as it is, and only then: a control character,
// a byte of 0x80 and above, '"' or '&' (0x22, 0x26: equal once bit 2 is set),
// '<' or '>' (0x3c, 0x3e: equal once bit 1 is set), or '\\'.
func needsCare(w uint64) uint64 {
	quoteAmp := w | 0x04*ones ^ 0x26*ones
	angle := w | 0x02*ones ^ 0x3e*ones
	slash := w ^ '\\'*ones
	return ((w-0x20*ones)&^w | w | (quoteAmp-ones)&^quoteAmp | (angle-ones)&^angle | (slash-ones)&^slash) & highBits
}

// plainJSONRun is the length of the front of b that a JSON string holds as
// it is, eight bytes a step; it may stop short of the first byte that needs
// care, never past it.
func plainJSONRun(b []byte) int {
	i := 0
	for ; i+8 <= len(b); i += 8 {
		if needsCare(binary.LittleEndian.Uint64(b[i:])) != 0 {
			break
		}
	}
	return i
}

// plainASCII marks the ASCII bytes a JSON string holds as they are.
var plainASCII = func() (plain [utf8.RuneSelf]bool) {
	for b := ' '; b < utf8.RuneSelf; b++ {
		plain[b] = b != '"' && b != '\\' && b != '<' && b != '>' && b != '&'
	}
	return plain
}()

func appendErrorReply(dst []byte, message string) []byte {
	dst = append(dst, `{"status":"error","message":`...)
	dst = appendJSONString(dst, []byte(message))
	return append(dst, '}')
}

func appendReplaceReply(dst, result []byte) []byte {
	dst = append(dst, `{"status":"ok_replace","result":`...)
	dst = appendJSONString(dst, result)
	return append(dst, '}')
}

// groupNames lists a pattern's group names for the groups object of each
// match: sorted, each once, with the groups that carry it. Go lets a name be
// given to several groups; the last of them that took part gives the value.
type groupName struct {
	name   []byte
	groups []int
}

func groupNames(subexpNames []string) []groupName {
	var out []groupName
	for g, name := range subexpNames {
		if g == 0 || name == "" {
			continue
		}
		at := 0
		for at < len(out) && string(out[at].name) < name {
			at++
		}
		if at < len(out) && string(out[at].name) == name {
			out[at].groups = append(out[at].groups, g)
			continue
		}
		out = append(out, groupName{})
		copy(out[at+1:], out[at:])
		out[at] = groupName{name: []byte(name), groups: []int{g}}
	}
	return out
}

// appendTestReply writes the matches found in text, each loc as
// regexp's FindAllSubmatchIndex gives it; offsets are UTF-8 byte offsets.
func appendTestReply(dst []byte, text []byte, found [][]int, names []groupName) []byte {
	dst = append(dst, `{"status":"ok","matches":[`...)
	for n, loc := range found {
		if n > 0 {
			dst = append(dst, ',')
		}
		dst = append(dst, `{"match":`...)
		dst = appendJSONString(dst, text[loc[0]:loc[1]])
		dst = append(dst, `,"index":`...)
		dst = strconv.AppendInt(dst, int64(loc[0]), 10)
		dst = append(dst, `,"captures":[`...)
		for g := 1; g < len(loc)/2; g++ {
			if g > 1 {
				dst = append(dst, ',')
			}
			if loc[2*g] < 0 {
				dst = append(dst, "null"...)
			} else {
				dst = appendJSONString(dst, text[loc[2*g]:loc[2*g+1]])
			}
		}
		dst = append(dst, `],"groups":{`...)
		first := true
		for _, name := range names {
			last := -1
			for _, g := range name.groups {
				if loc[2*g] >= 0 {
					last = g
				}
			}
			if last < 0 {
				continue
			}
			if !first {
				dst = append(dst, ',')
			}
			first = false
			dst = appendJSONString(dst, name.name)
			dst = append(dst, ':')
			dst = appendJSONString(dst, text[loc[2*last]:loc[2*last+1]])
		}
		dst = append(dst, "}}"...)
	}
	return append(dst, "]}"...)
}
