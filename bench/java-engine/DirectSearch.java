import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The yardstick: the same search in one JVM, no pipes and no JSON. Each round
 * compiles the pattern and collects every match with its groups, as the engine
 * does per request. Prints the mean nanoseconds of one round after warm-up.
 *
 *     java DirectSearch TEXT_FILE PATTERN WARMUP ROUNDS
 */
public final class DirectSearch {
    public static void main(String[] args) throws Exception {
        String text = new String(Files.readAllBytes(Path.of(args[0])), StandardCharsets.UTF_8);
        String pattern = args[1];
        int warmup = Integer.parseInt(args[2]);
        int rounds = Integer.parseInt(args[3]);
        long sink = 0;
        for (int i = 0; i < warmup; i++) {
            sink += round(pattern, text).size();
        }
        long start = System.nanoTime();
        for (int i = 0; i < rounds; i++) {
            sink += round(pattern, text).size();
        }
        long elapsed = System.nanoTime() - start;
        System.out.println(elapsed / rounds + " " + sink);
    }

    static List<String> round(String pattern, String text) {
        Matcher m = Pattern.compile(pattern).matcher(text);
        List<String> found = new ArrayList<>();
        while (m.find()) {
            found.add(m.group());
            for (int g = 1; g <= m.groupCount(); g++) {
                found.add(m.group(g));
            }
        }
        return found;
    }
}
