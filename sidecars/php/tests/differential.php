<?php
// The PHP engine against PHP's own preg_match_all and preg_replace, over the
// shared case table. Usage: differential.php PROGRAM CASES.json

[$self, $program, $casesPath] = $argv;
$table = json_decode(file_get_contents($casesPath), true, 512, JSON_THROW_ON_ERROR);

function regex_for(string $pattern, string $flags): string {
    $mods = 'u' . implode('', array_filter(str_split($flags), fn ($c) => strpos('imsx', $c) !== false));
    foreach (['/', '~', '#', '%', '!', '@', ';', ','] as $d) {
        if (strpos($pattern, $d) === false) {
            return $d . $pattern . $d . $mods;
        }
    }
    throw new RuntimeException('no delimiter for ' . $pattern);
}

function expected(string $kind, string $pattern, string $flags, string $text, ?string $template) {
    $regex = regex_for($pattern, $flags);
    if ($kind === 'replace') {
        $result = @preg_replace($regex, $template, $text);
        return $result === null ? 'error' : $result;
    }
    $sets = [];
    if (@preg_match_all($regex, $text, $sets, PREG_SET_ORDER | PREG_OFFSET_CAPTURE | PREG_UNMATCHED_AS_NULL) === false) {
        return 'error';
    }
    $out = [];
    foreach ($sets as $set) {
        $caps = [];
        $groups = [];
        foreach ($set as $k => [$v, $o]) {
            if ($k === 0) continue;
            if (is_int($k)) $caps[] = $v; elseif ($v !== null) $groups[$k] = $v;
        }
        ksort($groups);
        $out[] = [$set[0][0], $set[0][1], $caps, (object) $groups];
    }
    return $out;
}

$cases = [];
foreach ($table['patterns'] as $pattern) {
    foreach ($table['texts'] as $text) {
        foreach ($table['flags'] as $flags) $cases[] = ['test', $pattern, $flags, $text, null];
        foreach ($table['replacements']['php'] as $t) $cases[] = ['replace', $pattern, '', $text, $t];
    }
}

$proc = proc_open([$program], [0 => ['pipe', 'r'], 1 => ['pipe', 'w']], $pipes);
$failures = 0;
$flagsJson = JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES;
foreach ($cases as $case) {
    [$kind, $pattern, $flags, $text, $template] = $case;
    $request = ['op' => $kind, 'pattern' => $pattern, 'flags' => $flags, 'text' => $text];
    if ($template !== null) $request['replacement'] = $template;
    fwrite($pipes[0], json_encode($request, $flagsJson) . "\n");
    fflush($pipes[0]);
    $reply = json_decode(fgets($pipes[1]), false);
    if ($reply->status === 'error') {
        $got = 'error';
    } elseif ($kind === 'replace') {
        $got = $reply->result;
    } else {
        $got = [];
        foreach ($reply->matches as $m) {
            $g = (array) $m->groups;
            ksort($g);
            $got[] = [$m->match, $m->index, $m->captures, (object) $g];
        }
    }
    $want = expected(...$case);
    if (json_encode($got, $flagsJson) !== json_encode($want, $flagsJson)) {
        $failures++;
        echo 'FAIL ', json_encode($case, $flagsJson), "\n  want ", json_encode($want, $flagsJson), "\n  got  ", json_encode($got, $flagsJson), "\n";
    }
}
fclose($pipes[0]);
proc_close($proc);
printf("%d passed, %d failed\n", count($cases) - $failures, $failures);
exit($failures ? 1 : 0);
