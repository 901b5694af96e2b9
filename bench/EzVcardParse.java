// ez-vcard's parse of a vCard file, for the contacts benchmark: java -cp ez-vcard.jar
// EzVcardParse.java FILE RUNS prints the best of RUNS parses in seconds and the number of
// cards. The runs before the best warm the JVM, as a program that parses often is warm.
import ezvcard.Ezvcard;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

public class EzVcardParse {
    public static void main(String[] arguments) throws Exception {
        String text = new String(Files.readAllBytes(Paths.get(arguments[0])), StandardCharsets.UTF_8);
        int runs = Integer.parseInt(arguments[1]);
        double best = Double.MAX_VALUE;
        int cards = 0;
        for (int run = 0; run < runs; ++run) {
            long start = System.nanoTime();
            cards = Ezvcard.parse(text).all().size();
            best = Math.min(best, (System.nanoTime() - start) / 1e9);
        }
        System.out.println(best + " " + cards);
    }
}
