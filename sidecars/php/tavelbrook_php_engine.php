<?php
// Engine script of the PHP flavour.
//
// Speaks the engine line protocol on standard input and output: one JSON
// request per line, one JSON reply per line, flushed. Matching is PHP's own
// preg_* functions, always in Unicode mode (u); offsets are UTF-8 byte
// offsets, as PCRE reports them.
//
// Flags: i, m, s, x, U (ungreedy), D (dollar end only), A (anchored),
// n (no auto-capture); other letters (g, u, ...) are accepted and ignored.
// Replacement templates are preg_replace's: $1, ${1}, \1 and $0.

const MODIFIERS = ['i', 'm', 's', 'x', 'U', 'D', 'A', 'n'];
const DELIMITERS = ['/', '~', '#', '%', '!', '@', ';', ',', '`', '|', '=', ':', "'", '"', '&', '-', '_'];

final class BadRequest extends Exception {}

// A delimiter that does not occur in the pattern, so the pattern itself is
// never rewritten; only a pattern that holds every candidate is escaped.
function delimited(string $pattern, string $flags): string {
    $modifiers = 'u';
    foreach (str_split($flags) as $letter) {
        if ($letter !== '' && in_array($letter, MODIFIERS, true) && strpos($modifiers, $letter) === false) {
            $modifiers .= $letter;
        }
    }
    foreach (DELIMITERS as $d) {
        if (strpos($pattern, $d) === false) {
            return $d . $pattern . $d . $modifiers;
        }
    }
    return '/' . preg_replace('#(?<!\\\\)((?:\\\\\\\\)*)/#', '$1\\/', $pattern) . '/' . $modifiers;
}

// Runs a preg_* call, turning its warning or error state into an exception.
function checked(string $phase, callable $call) {
    $warning = null;
    set_error_handler(function (int $no, string $message) use (&$warning) {
        $warning = $message;
        return true;
    });
    try {
        $result = $call();
    } finally {
        restore_error_handler();
    }
    if ($warning !== null) {
        throw new BadRequest($phase . ': ' . $warning);
    }
    if ($result === null || $result === false || preg_last_error() !== PREG_NO_ERROR) {
        throw new BadRequest($phase . ': ' . preg_last_error_msg());
    }
    return $result;
}

function field(array $request, string $key): string {
    if (!array_key_exists($key, $request) || !is_string($request[$key])) {
        throw new BadRequest("bad request JSON: field '$key' must be a string");
    }
    return $request[$key];
}

// The numbered and named groups of a pattern, from a match against nothing
// in particular: preg_match_all lists every group in its result keys.
function all_matches(string $regex, string $text): array {
    $matches = [];
    checked('compile', function () use ($regex, $text, &$matches) {
        return preg_match_all($regex, $text, $matches,
            PREG_SET_ORDER | PREG_OFFSET_CAPTURE | PREG_UNMATCHED_AS_NULL);
    });
    return $matches;
}

function match_record(array $set): array {
    $captures = [];
    $groups = [];
    foreach ($set as $key => $pair) {
        if ($key === 0) {
            continue;
        }
        [$value, $offset] = $pair;
        if (is_int($key)) {
            $captures[] = $value;
        } elseif ($value !== null) {
            $groups[$key] = $value;
        }
    }
    return [
        'match' => $set[0][0],
        'index' => $set[0][1],
        'captures' => $captures,
        'groups' => (object) $groups,
    ];
}

// preg_replace's template for one match: $n, ${n} and \n (n up to 99) name a
// group; a backslash before another backslash or a dollar escapes it.
function expand(string $template, array $set): string {
    $out = '';
    $n = strlen($template);
    for ($i = 0; $i < $n; $i++) {
        $c = $template[$i];
        if (($c === '\\' || $c === '$') && $i + 1 < $n) {
            $next = $template[$i + 1];
            if ($c === '\\' && ($next === '\\' || $next === '$')) {
                $out .= $next;
                $i++;
                continue;
            }
            $digits = '';
            $j = $i + 1;
            $braced = $c === '$' && $next === '{';
            if ($braced) {
                $j++;
            }
            while ($j < $n && strlen($digits) < 2 && ctype_digit($template[$j])) {
                $digits .= $template[$j++];
            }
            if ($digits !== '' && (!$braced || ($j < $n && $template[$j] === '}'))) {
                $group = (int) $digits;
                $value = $set[$group][0] ?? '';
                $out .= $value ?? '';
                $i = $braced ? $j : $j - 1;
                continue;
            }
        }
        $out .= $c;
    }
    return $out;
}

function run_test(array $request): array {
    $regex = delimited(field($request, 'pattern'), field($request, 'flags'));
    $text = field($request, 'text');
    $matches = array_map('match_record', all_matches($regex, $text));
    return ['status' => 'ok', 'matches' => $matches];
}

function run_replace(array $request): array {
    $regex = delimited(field($request, 'pattern'), field($request, 'flags'));
    $text = field($request, 'text');
    $template = field($request, 'replacement');
    $sets = all_matches($regex, $text);
    $result = checked('replace', function () use ($regex, $template, $text) {
        return preg_replace($regex, $template, $text);
    });
    $replacements = [];
    foreach ($sets as $set) {
        $start = $set[0][1];
        $replacements[] = [$start, $start + strlen($set[0][0]), expand($template, $set)];
    }
    return ['status' => 'ok_replace', 'result' => $result, 'replacements' => $replacements];
}

function answer(string $line): array {
    if (preg_match('//u', $line) !== 1) {
        return ['status' => 'error', 'message' => 'bad request JSON: invalid UTF-8'];
    }
    try {
        $request = json_decode($line, true, 512, JSON_THROW_ON_ERROR);
    } catch (JsonException $e) {
        return ['status' => 'error', 'message' => 'bad request JSON: ' . $e->getMessage()];
    }
    if (!is_array($request) || array_is_list($request) && $request !== []) {
        return ['status' => 'error', 'message' => 'bad request JSON: expected an object'];
    }
    try {
        $op = field($request, 'op');
        if ($op === 'test') {
            return run_test($request);
        }
        if ($op === 'replace') {
            return run_replace($request);
        }
        return ['status' => 'error', 'message' => 'unknown op: ' . $op];
    } catch (BadRequest $e) {
        return ['status' => 'error', 'message' => $e->getMessage()];
    }
}

// Large texts need room: the host already refuses texts over 10,000,000 bytes.
ini_set('memory_limit', '1024M');
ini_set('pcre.backtrack_limit', '100000000');

$in = fopen('php://stdin', 'rb');
$out = fopen('php://stdout', 'wb');
while (($line = fgets($in)) !== false) {
    $line = rtrim($line, "\n");
    $reply = answer($line);
    $json = json_encode($reply, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE);
    if ($json === false) {
        $json = '{"status":"error","message":"engine: reply could not be written"}';
    }
    if (fwrite($out, $json . "\n") === false || !fflush($out)) {
        exit(0);
    }
}
exit(0);
