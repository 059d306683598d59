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
        // Without the name of the preg_* function that happened to see it.
        throw new BadRequest($phase . ': ' . preg_replace('/^preg_\w+\(\): /', '', $warning));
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

// The limits of the desktop program's own search loops: a search stops where
// they would give up, with the message the desktop program turns into the
// same typed error.
const RESULT_LIMIT = 10000;
const OUTPUT_LIMIT_BYTES = 10000000;

// Every match with its numbered and named groups (unmatched ones as null),
// but no more than the limit: preg_replace_callback walks the text as
// preg_match_all does and, unlike it, can be told where to stop.
//
// preg_* compile and match in one call, so the pattern is compiled first on
// its own (PCRE keeps it cached): a failure after that, such as the
// backtracking limit, is the engine's failure at run time, which the desktop
// program reads from the "RuntimeError" prefix, not a fault of the pattern.
function all_matches(string $regex, string $text): array {
    checked('compile', function () use ($regex) {
        return preg_match($regex, '');
    });
    $matches = [];
    checked('RuntimeError', function () use ($regex, $text, &$matches) {
        return preg_replace_callback($regex, function (array $set) use (&$matches) {
            $matches[] = $set;
            return '';
        }, $text, RESULT_LIMIT, $count, PREG_OFFSET_CAPTURE | PREG_UNMATCHED_AS_NULL);
    });
    return $matches;
}

// Whether the search stopped at the limit with text still to search: only
// an empty match at the very end lets the 10,000th match end it.
function past_limit(array $sets, string $text): bool {
    if (count($sets) < RESULT_LIMIT) {
        return false;
    }
    [$whole, $start] = $sets[count($sets) - 1][0];
    return !($whole === '' && $start === strlen($text));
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
        // Plain text up to the next backslash or dollar in one piece.
        $plain = strcspn($template, '\\$', $i);
        if ($plain > 0) {
            $out .= substr($template, $i, $plain);
            $i += $plain - 1;
            continue;
        }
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
    $sets = all_matches($regex, $text);
    if (past_limit($sets, $text)) {
        throw new BadRequest('SafetyLimitExceeded: Match 10000');
    }
    return ['status' => 'ok', 'matches' => array_map('match_record', $sets)];
}

function run_replace(array $request): array {
    $regex = delimited(field($request, 'pattern'), field($request, 'flags'));
    $text = field($request, 'text');
    $template = field($request, 'replacement');
    $sets = all_matches($regex, $text);
    // The output's length is known from the expansions before preg_replace
    // is let loose on the text.
    $replacements = [];
    $length = 0;
    $last = 0;
    foreach ($sets as $set) {
        $start = $set[0][1];
        $inserted = expand($template, $set);
        $length += $start - $last + strlen($inserted);
        if ($length > OUTPUT_LIMIT_BYTES) {
            throw new BadRequest('OutputTooLarge: 10000000');
        }
        $last = $start + strlen($set[0][0]);
        $replacements[] = [$start, $last, $inserted];
    }
    if (past_limit($sets, $text)) {
        throw new BadRequest('SafetyLimitExceeded: Replacement 10000');
    }
    if ($length + strlen($text) - $last > OUTPUT_LIMIT_BYTES) {
        throw new BadRequest('OutputTooLarge: 10000000');
    }
    $result = checked('replace', function () use ($regex, $template, $text) {
        return preg_replace($regex, $template, $text);
    });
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
