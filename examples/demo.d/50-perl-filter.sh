# Source::Relay::Call: a Perl program whose source passes through a filter
# written in Perl (here: the rest of the file is rot13-encoded).
set -eu
cat > "$OUT/Rot13.pm" <<'PERL'
package Rot13;
use Source::Relay::Call;
sub import {
    filter_add(sub {
        my $status = filter_read();          # the next line, into $_
        tr/A-Za-z/N-ZA-Mn-za-m/ if $status > 0;
        return $status;
    });
}
sub unimport { Source::Relay::Call::unimport() }
1;
PERL
plain='my @langs = qw(perl c++);
printf "hello from a filtered source, line %d: %s\n", __LINE__, join " and ", @langs;
no Rot13;'
{
    echo 'use Rot13;'
    printf '%s\n' "$plain" | tr 'A-Za-z' 'N-ZA-Mn-za-m'
    printf '%s\n' 'print "this line came after no Rot13 and was read as it is\n";'
} > "$OUT/secret.pl"
echo "the encoded program $OUT/secret.pl:"
sed 's/^/    /' "$OUT/secret.pl"
echo "running it through the filter module $OUT/Rot13.pm:"
perl -I"$BUILD/perl-lib" -I"$OUT" "$OUT/secret.pl" | sed 's/^/    /'
