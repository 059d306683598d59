package main

import (
	"bytes"
	"encoding/binary"
	"encoding/json"
	"unicode/utf16"
	"unicode/utf8"
)

// request holds one decoded request line. The text and the replacement can
// be megabytes long, so they stay bytes: slices of the request line itself
// when they hold no escape, or of the decoder's own room when they do. They
// are valid until the next line is decoded.
type request struct {
	Op, Pattern, Flags, Flavor string // flavor is read so that it is accepted; never used
	Text, Replacement          []byte
}

// jsonRequest is the same request as encoding/json reads it: keys matched
// without regard to case (preferring an exact match), unknown keys ignored.
type jsonRequest struct {
	Op          string `json:"op"`
	Pattern     string `json:"pattern"`
	Flags       string `json:"flags"`
	Text        string `json:"text"`
	Replacement string `json:"replacement"`
	Flavor      string `json:"flavor"`
}

// requestDecoder reads request lines. encoding/json sets the rules (see
// jsonRequest; a syntax error leaves every field empty, a field of the wrong
// type stays empty), but it reads a megabyte of text several times over, one
// byte at a time, and copies it twice. A line in the compact form the desktop
// program writes is therefore read by one direct scan; readCompact gives up on
// anything outside that form, and such a line goes to encoding/json, so the
// outcome is the same either way.
type requestDecoder struct {
	// Room for the strings that hold escapes, used again for every line
	// (see lineReader for why room is kept).
	unescaped []byte
	// Where the next quote and the next backslash of the line stand, found
	// with bytes.IndexByte and kept until the scan passes them, so that each
	// byte is looked at once however many escapes a string holds.
	quote, backslash int
}

func (d *requestDecoder) decode(line []byte) request {
	if req, ok := d.readCompact(line); ok {
		return req
	}
	var j jsonRequest
	_ = json.Unmarshal(line, &j)
	return request{Op: j.Op, Pattern: j.Pattern, Flags: j.Flags, Flavor: j.Flavor,
		Text: []byte(j.Text), Replacement: []byte(j.Replacement)}
}

// readCompact reads {"key":"value",...} with no white space, string values
// only and keys spelt as the fields' own names. It gives up (false) on
// anything else: other keys or spellings, other value types, white space,
// text after the closing brace, bytes that are not UTF-8, and \u escapes of
// surrogates, whose pairing rules it leaves to encoding/json. Every byte of
// the line is part of a string or one of the ASCII marks between them, so
// checking the strings' bytes checks that the whole line is UTF-8.
func (d *requestDecoder) readCompact(line []byte) (request, bool) {
	var req request
	if len(line) < 2 || line[0] != '{' || line[len(line)-1] != '}' {
		return req, false
	}
	d.quote, d.backslash = -1, -1
	// The room grows with append as a line needs it. A string handed out
	// earlier in the same line keeps the array it was written into, which
	// nothing writes to again before the next line.
	if cap(d.unescaped) > lineBufferKeep && len(line) <= lineBufferKeep {
		d.unescaped = nil
	}
	d.unescaped = d.unescaped[:0]
	pos := 1
	if line[pos] == '}' {
		return req, pos+1 == len(line)
	}
	for {
		key, next, ok := d.readString(line, pos)
		if !ok || next >= len(line) || line[next] != ':' {
			return req, false
		}
		value, after, ok := d.readString(line, next+1)
		if !ok || after >= len(line) {
			return req, false
		}
		switch string(key) {
		case "op":
			req.Op = string(value)
		case "pattern":
			req.Pattern = string(value)
		case "flags":
			req.Flags = string(value)
		case "text":
			req.Text = value
		case "replacement":
			req.Replacement = value
		case "flavor":
			req.Flavor = string(value)
		default:
			return req, false
		}
		switch line[after] {
		case ',':
			pos = after + 1
		case '}':
			return req, after+1 == len(line)
		default:
			return req, false
		}
	}
}

// readString reads the JSON string that starts at line[pos] and returns its
// content and the position after its closing quote. The content is a slice
// of line when the string holds no escape, else of d.unescaped.
func (d *requestDecoder) readString(line []byte, pos int) ([]byte, int, bool) {
	if pos >= len(line) || line[pos] != '"' {
		return nil, 0, false
	}
	pos++
	end, ok := d.plainEnd(line, pos)
	if !ok {
		return nil, 0, false
	}
	if end < len(line) && line[end] == '"' {
		return line[pos:end], end + 1, true
	}
	from := len(d.unescaped)
	out := d.unescaped
	for {
		out = append(out, line[pos:end]...)
		if end >= len(line) || line[end] < 0x20 {
			return nil, 0, false // unterminated, or a raw control character
		}
		if line[end] == '"' {
			d.unescaped = out
			return out[from:], end + 1, true
		}
		// A backslash.
		if end+1 >= len(line) {
			return nil, 0, false
		}
		switch line[end+1] {
		case '"', '\\', '/':
			out = append(out, line[end+1])
		case 'b':
			out = append(out, '\b')
		case 'f':
			out = append(out, '\f')
		case 'n':
			out = append(out, '\n')
		case 'r':
			out = append(out, '\r')
		case 't':
			out = append(out, '\t')
		case 'u':
			r, ok := hex4(line, end+2)
			if !ok || utf16.IsSurrogate(r) {
				return nil, 0, false
			}
			out = utf8.AppendRune(out, r)
			end += 4
		default:
			return nil, 0, false
		}
		pos = end + 2
		if end, ok = d.plainEnd(line, pos); !ok {
			return nil, 0, false
		}
	}
}

func hex4(line []byte, pos int) (rune, bool) {
	if pos+4 > len(line) {
		return 0, false
	}
	var r rune
	for _, c := range line[pos : pos+4] {
		switch {
		case c >= '0' && c <= '9':
			r = r<<4 | rune(c-'0')
		case c >= 'a' && c <= 'f':
			r = r<<4 | rune(c-'a'+10)
		case c >= 'A' && c <= 'F':
			r = r<<4 | rune(c-'A'+10)
		default:
			return 0, false
		}
	}
	return r, true
}

// plainEnd returns where the run of bytes from pos that needs no decoding
// ends: at the first quote, backslash or control character, or at the end of
// the line. It is false when a byte of the run is not valid UTF-8.
func (d *requestDecoder) plainEnd(line []byte, pos int) (int, bool) {
	if d.quote < pos {
		d.quote = indexFrom(line, pos, '"')
	}
	if d.backslash < pos {
		d.backslash = indexFrom(line, pos, '\\')
	}
	limit := d.quote
	if d.backslash < limit {
		limit = d.backslash
	}
	n := controlOrInvalid(line[pos:limit])
	if n < 0 {
		return 0, false
	}
	return pos + n, true
}

func indexFrom(line []byte, pos int, c byte) int {
	if i := bytes.IndexByte(line[pos:], c); i >= 0 {
		return pos + i
	}
	return len(line)
}

const (
	ones     = 0x0101010101010101
	highBits = 0x8080808080808080
)

// unusual has a high bit set when the word w holds a control character or a
// byte that is not ASCII, and only then: the first term marks bytes below
// 0x20, the second bytes of 0x80 and above.
func unusual(w uint64) uint64 {
	return ((w-0x20*ones)&^w | w) & highBits
}

// controlOrInvalid returns the offset of the first control character in b,
// len(b) if there is none, or -1 if a byte before that is not valid UTF-8.
// Thirty-two bytes a step while they are all printable ASCII, then eight,
// then a character at a time until the words are plain again.
func controlOrInvalid(b []byte) int {
	i := 0
	for {
		for ; i+32 <= len(b); i += 32 {
			c := b[i : i+32 : i+32]
			if unusual(binary.LittleEndian.Uint64(c[0:8]))|unusual(binary.LittleEndian.Uint64(c[8:16]))|
				unusual(binary.LittleEndian.Uint64(c[16:24]))|unusual(binary.LittleEndian.Uint64(c[24:32])) != 0 {
				break
			}
		}
		for ; i+8 <= len(b); i += 8 {
			if unusual(binary.LittleEndian.Uint64(b[i:])) != 0 {
				break
			}
		}
		if i >= len(b) {
			return len(b)
		}
		switch c := b[i]; {
		case c < 0x20:
			return i
		case c < utf8.RuneSelf:
			i++
		default:
			r, size := utf8.DecodeRune(b[i:])
			if r == utf8.RuneError && size == 1 {
				return -1
			}
			i += size
		}
	}
}
