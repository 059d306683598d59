import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The in-process side of the Java row: the same work the Java engine does for
 * one test request (compile, find all with groups), in one JVM, without the
 * protocol. Warms up for a second first, so the JIT has compiled the loop.
 * Prints "requests seconds matches".
 *
 *     java DirectJava.java PATTERN TEXT_FILE SECONDS
 */
public final class DirectJava {
    public static void main(String[] args) throws Exception {
        String pattern = args[0];
        String text = new String(Files.readAllBytes(Path.of(args[1])), StandardCharsets.UTF_8);
        double budget = Double.parseDouble(args[2]);
        long warmEnd = System.nanoTime() + 1_000_000_000L;
        while (System.nanoTime() < warmEnd) round(pattern, text);
        long start = System.nanoTime();
        long requests = 0;
        int matches = 0;
        double elapsed;
        do {
            matches = round(pattern, text);
            requests++;
            elapsed = (System.nanoTime() - start) / 1e9;
        } while (elapsed < budget);
        System.out.println(requests + " " + elapsed + " " + matches);
    }

    static int round(String pattern, String text) {
        Matcher m = Pattern.compile(pattern).matcher(text);
        List<String> found = new ArrayList<>();
        int count = 0;
        while (m.find()) {
            count++;
            found.add(m.group());
            for (int g = 1; g <= m.groupCount(); g++) found.add(m.group(g));
        }
        return count;
    }
}
