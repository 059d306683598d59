package main

import (
	"encoding/json"
	"math/rand"
	"strings"
	"testing"
	"unicode/utf8"
)

func unmarshal(line []byte) jsonRequest {
	var req jsonRequest
	_ = json.Unmarshal(line, &req)
	return req
}

// decodeRequest decodes line with a fresh decoder, in the form encoding/json
// gives, so that the two can be compared.
func decodeRequest(line []byte) jsonRequest {
	var d requestDecoder
	return asJSON(d.decode(line))
}

func asJSON(r request) jsonRequest {
	return jsonRequest{Op: r.Op, Pattern: r.Pattern, Flags: r.Flags, Text: string(r.Text),
		Replacement: string(r.Replacement), Flavor: r.Flavor}
}

// The direct reader must read every line as encoding/json does, or leave it
// to encoding/json.
func TestDecodeRequestAgreesWithEncodingJSON(t *testing.T) {
	lines := []string{
		`{"op":"test","pattern":"a+","flags":"gi","text":"banana","flavor":"go"}`,
		`{"op":"replace","pattern":"(a)","flags":"","text":"xa","replacement":"[$1]","flavor":"go"}`,
		`{}`,
		`{"op":"test"}`,
		`{"op":"test","op":"replace"}`,
		`{"op":"test","OP":"replace"}`,
		`{"Op":"test","text":"t"}`,
		`{"op":"test","text":"a\"b\\c\/d\b\f\n\r\t","pattern":"\u0041\u00e9\u20ac\u0000"}`,
		`{"op":"test","text":"\ud83d\ude00 \ud83d alone \ude00"}`,
		`{"op":"test","text":"\u004G"}`,
		`{"op":"test","text":"\x"}`,
		`{"op":"test","text":"raw` + "\x01" + `control"}`,
		`{"op":"test","text":"raw` + "\x7f" + ` DEL and é😀"}`,
		`{"op":"test","text":"` + "\xff\xfe" + ` not UTF-8"}`,
		`{"op":"test","text":"unterminated}`,
		`{"op":"test","text":"t"} `,
		`{"op":"test","text":"t"}x`,
		` {"op":"test"}`,
		`{"op" : "test"}`,
		`{"op":"test","text":5}`,
		`{"op":"test","text":null,"flags":"i"}`,
		`{"op":"test","text":["a"]}`,
		`{"op":"test","extra":{"a":[1,2]},"text":"t"}`,
		`{"op":"test",}`,
		`{"op":"test""text":"t"}`,
		`{"op":"test","text"}`,
		`{"op":"test","text":}`,
		`{"o\u0070":"test"}`,
		`["op","test"]`,
		`{`,
		`}`,
		`{"op":"test","text":"` + strings.Repeat("abcdefg", 1000) + `\n` + strings.Repeat("xyz", 333) + `"}`,
	}
	for _, line := range lines {
		if got, want := decodeRequest([]byte(line)), unmarshal([]byte(line)); got != want {
			t.Errorf("%q:\n got %+v\nwant %+v", line, got, want)
		}
	}
}

// Random lines near the compact form: pieces of JSON, escapes, control
// characters and stray bytes in every order, so that a special byte falls at
// every offset of the eight-byte steps.
func TestDecodeRequestAgreesOnRandomLines(t *testing.T) {
	pieces := []string{`"`, `\`, `\"`, `\\`, `\n`, `\u00e9`, `\ud800`, `\u12`, "\x00", "\x1f", "\xc3",
		"\xc3\xa9", "é", "😀", `a`, `abcdefgh`, ` `, `,`, `:`, `}`, `{`, `"text":"`, `","flags":"`}
	random := rand.New(rand.NewSource(7))
	var reused requestDecoder // as the program uses one, line after line
	for n := 0; n < 20000; n++ {
		var b strings.Builder
		b.WriteString(`{"op":"test","text":"`)
		for k := random.Intn(12); k > 0; k-- {
			b.WriteString(strings.Repeat("p", random.Intn(20)))
			b.WriteString(pieces[random.Intn(len(pieces))])
		}
		if random.Intn(4) > 0 {
			b.WriteString(`"}`)
		}
		line := []byte(b.String())
		if got, want := asJSON(reused.decode(line)), unmarshal(line); got != want {
			t.Fatalf("%q:\n got %+v\nwant %+v", line, got, want)
		}
	}
}

// What the desktop program writes is read directly, escapes included.
func TestCompactLinesAreReadDirectly(t *testing.T) {
	for _, line := range []string{
		`{"op":"test","pattern":"a+","flags":"gi","text":"banana","flavor":"go"}`,
		`{"op":"replace","pattern":"\\d","flags":"","text":"a\"b\\c\n\u0001é😀","replacement":"$1","flavor":""}`,
		`{"op":"test","pattern":"","flags":"","text":""}`,
	} {
		var d requestDecoder
		if _, ok := d.readCompact([]byte(line)); !ok {
			t.Errorf("%s: left to encoding/json", line)
		}
	}
}

// plainEnd, run by the obvious loop over characters.
func plainEndByCharacters(line []byte, pos int) (int, bool) {
	for i := pos; i < len(line); {
		c := line[i]
		if c == '"' || c == '\\' || c < 0x20 {
			return i, true
		}
		r, size := utf8.DecodeRune(line[i:])
		if r == utf8.RuneError && size == 1 {
			return 0, false
		}
		i += size
	}
	return len(line), true
}

// Every byte that ends a plain run, and every kind of bad UTF-8, at every
// place of texts around the step sizes, ASCII and not.
func TestPlainEndStopsAtTheFirstSpecialByte(t *testing.T) {
	stops := []string{`"`, `\`, "\x00", "\x1f", "\xff", "\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}
	fillers := []string{strings.Repeat("abcdefgh", 12), strings.Repeat("aé~ €😀", 8)}
	for _, filler := range fillers {
		for _, stop := range stops {
			for n := 0; n <= 80; n++ {
				for at := -1; at < n; at++ {
					line := []byte(`"` + filler[:n])
					if at >= 0 {
						line = append(line[:1+at], stop+string(line[1+at:])...)
					}
					var d requestDecoder
					d.quote, d.backslash = -1, -1
					end, ok := d.plainEnd(line, 1)
					wantEnd, wantOK := plainEndByCharacters(line, 1)
					if ok != wantOK || ok && end != wantEnd {
						t.Fatalf("plainEnd(%q) = %d, %v; want %d, %v", line, end, ok, wantEnd, wantOK)
					}
				}
			}
		}
	}
}
