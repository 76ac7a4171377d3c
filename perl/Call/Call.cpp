// Native half of Source::Relay::Call: one function in the parser's
// source-filter chain (filter_call) that hands the source text to a filter
// written in Perl, and the four Perl-callable functions that install,
// feed, switch off and remove such filters.
//
// Each filter keeps all of its state in the slots of its own data scalar
// (an IO scalar once the parser has taken it), so the module holds no
// global state apart from the per-interpreter block.
#define PERL_NO_GET_CONTEXT
#include <EXTERN.h>
#include <perl.h>
#include <XSUB.h>

#include <cstring>

#define MY_CXT_KEY "Source::Relay::Call::_guts" XS_VERSION

namespace {

struct my_cxt_t {
    int trace_enabled;  // switches the trace messages on; 0 at load
    int current_index;  // chain index of the filter whose Perl code runs
};

START_MY_CXT

const char source_file[] = "Call.cpp";

// The filter's fields, in the slots of its data scalar (valid only after the
// parser has upgraded it to an IO scalar in filter_add).
IV& pending_offset(SV* sv) { return IoPAGE_LEN(sv); }
IV& active(SV* sv) { return IoLINES(sv); }
IV& is_code_ref(SV* sv) { return IoPAGE(sv); }
SV* filter_object(SV* sv) { return reinterpret_cast<SV*>(IoTOP_GV(sv)); }
const char* module_name(SV* sv) { return IoBOTTOM_NAME(sv); }

// The parser frees the data scalar when it drops the filter, but does not
// release what the scalar's top-GV slot points to: this magic's free hook
// releases the filter object then, however the filter ends (end of input,
// unimport, or a compile that dies).
int release_filter_object(pTHX_ SV* sv, MAGIC*)
{
    SV* const object = filter_object(sv);
    IoTOP_GV(sv) = nullptr;
    SvREFCNT_dec(object);
    return 0;
}

const MGVTBL filter_data_vtbl = {nullptr, nullptr, nullptr, nullptr, release_filter_object,
                                 nullptr, nullptr, nullptr};

// Start of the pending bytes; SvCUR counts only those.
char* pending_start(SV* sv) { return SvPVX(sv) + pending_offset(sv); }

void empty_pending(SV* sv)
{
    SvCUR_set(sv, 0);
    pending_offset(sv) = 0;
    *SvPVX(sv) = '\0';
}

// The text a Perl filter left in $_.  A string is taken byte for byte; a
// number or a reference is taken as Perl would print it; undef is no text.
// (Reading the buffer of a value that holds no string would read a stale
// length, or a reference's address, as text.)
const char* defsv_text(pTHX_ SV* sv, STRLEN* len)
{
    if (SvPOK(sv)) {
        *len = SvCUR(sv);
        return SvPVX(sv);
    }
    if (!SvOK(sv)) {
        *len = 0;
        return "";
    }
    return SvPV_const(sv, *len);
}

// Runs the Perl-level filter once with a fresh, localised $_ and copies what
// it left in $_ into the pending text.  Returns the filter's status.
// A filter may have itself removed from the chain while it runs (unimport
// from its own code); the data scalar is held until the call is over, the
// text goes straight to buf_sv, and *removed tells the caller to stop
// using the scalar.
int call_perl_filter(pTHX_ my_cxt_t* my_cxtp, int idx, SV* my_sv, SV* buf_sv, bool* removed)
{
    dSP;
    if (MY_CXT.trace_enabled)
        Perl_warn_nocontext("gonna call %s::filter\n", module_name(my_sv));

    ENTER;
    SAVETMPS;
    SvREFCNT_inc_simple_void_NN(my_sv);
    SAVEFREESV(my_sv);
    SAVEINT(MY_CXT.current_index);
    MY_CXT.current_index = idx;
    // $_ owns its value while the filter runs; leaving the scope (normally
    // or by an exception) frees whatever $_ then holds and restores the old
    // value, so a dying filter leaks nothing.
    SAVEGENERICSV(GvSV(PL_defgv));
    GvSV(PL_defgv) = newSVpv("", 0);

    PUSHMARK(SP);
    int count;
    if (is_code_ref(my_sv)) {
        PUTBACK;
        count = call_sv(filter_object(my_sv), G_SCALAR);
    } else {
        XPUSHs(filter_object(my_sv));
        PUTBACK;
        count = call_method("filter", G_SCALAR);
    }
    SPAGAIN;
    if (count != 1)
        croak("Source::Relay::Call - %s::filter returned %d values, 1 was expected \n",
              module_name(my_sv), count);
    const int status = POPi;

    SV* const out = DEFSV;
    STRLEN len = 0;
    const char* const text = defsv_text(aTHX_ out, &len);
    if (MY_CXT.trace_enabled)
        Perl_warn_nocontext("status = %d, length op buf = %ld [%s]\n", status,
                            static_cast<long>(len), text);
    *removed = SvREFCNT(my_sv) == 1;
    if (*removed)
        sv_catpvn(buf_sv, text, len);
    else if (len != 0)
        sv_setpvn(my_sv, text, len);

    PUTBACK;
    FREETMPS;
    LEAVE;
    return status;
}

I32 filter_call(pTHX_ int idx, SV* buf_sv, int maxlen);

// Takes entry idx out of the parser's filter chain; the later entries move
// up.  The host's own removal can only pop the chain's last entry, which
// inside evalbytes is the interpreter's own filter, not ours.  Callers at
// lower indexes are unaffected, and those at higher ones have returned.
void remove_filter_entry(pTHX_ SSize_t idx)
{
    AV* const filters = PL_parser->rsfp_filters;
    SV** const items = AvARRAY(filters);
    const SSize_t last = AvFILLp(filters);
    SV* const gone = items[idx];
    Move(items + idx + 1, items + idx, last - idx, SV*);
    items[last] = nullptr;
    AvFILLp(filters) = last - 1;
    SvREFCNT_dec(gone);
}

bool is_our_entry(SV* entry)
{
    return entry && SvTYPE(entry) == SVt_PVIO && IoANY(entry) == FPTR2DPTR(void*, filter_call);
}

bool have_filters(pTHX)
{
    return PL_parser && PL_parser->rsfp_filters;
}

// The chain calls this when the parser (or a filter above this one) needs
// more source: maxlen 0 asks for one line, maxlen > 0 for at most maxlen
// bytes, appended to buf_sv.  Handing out pending text only advances the
// offset, so a large text handed out piece by piece costs linear time.
I32 filter_call(pTHX_ int idx, SV* buf_sv, int maxlen)
{
    dMY_CXT;
    SV* const my_sv = FILTER_DATA(idx);

    if (MY_CXT.trace_enabled)
        Perl_warn_nocontext(
            "**** In filter_call - maxlen = %d, out len buf = %ld idx = %d my_sv = %ld [%s]\n",
            maxlen, static_cast<long>(SvCUR(buf_sv)), idx, static_cast<long>(SvCUR(my_sv)),
            SvPVX(my_sv));

    for (;;) {
        const int n = static_cast<int>(SvCUR(my_sv));
        if (n != 0) {
            const char* const p = pending_start(my_sv);
            if (maxlen != 0) {
                if (MY_CXT.trace_enabled)
                    Perl_warn_nocontext("BLOCK(%d): size = %d, maxlen = %d\n", idx, n, maxlen);
                if (maxlen < n) {
                    sv_catpvn(buf_sv, p, maxlen);
                    pending_offset(my_sv) += maxlen;
                    SvCUR_set(my_sv, n - maxlen);
                } else {
                    sv_catpvn(buf_sv, p, n);
                    empty_pending(my_sv);
                }
                return static_cast<I32>(SvCUR(buf_sv));
            }
            const char* const nl = static_cast<const char*>(memmem(p, n, "\n", 1));
            if (nl) {
                const int line = static_cast<int>(nl - p) + 1;
                sv_catpvn(buf_sv, p, line);
                pending_offset(my_sv) += line;
                SvCUR_set(my_sv, n - line);
                if (MY_CXT.trace_enabled)
                    Perl_warn_nocontext("recycle %d - leaving %d, returning %ld [%s]", idx,
                                        static_cast<int>(SvCUR(my_sv)),
                                        static_cast<long>(SvCUR(buf_sv)), SvPVX(buf_sv));
                return static_cast<I32>(SvCUR(buf_sv));
            }
            // No newline yet: the line goes on in the next text.
            sv_catpvn(buf_sv, p, n);
        }
        empty_pending(my_sv);

        bool removed = false;
        const int status = active(my_sv)
                               ? call_perl_filter(aTHX_ my_cxtp, idx, my_sv, buf_sv, &removed)
                               : FILTER_READ(idx + 1, my_sv, maxlen);
        if (removed) {
            // Gone from the chain: what now sits at idx is the next stage.
            if (status < 0)
                return status;
            if (SvCUR(buf_sv) != 0 || status == 0)
                return static_cast<I32>(SvCUR(buf_sv));
            return FILTER_READ(idx, buf_sv, maxlen);
        }
        if (status <= 0) {
            const long delivered = static_cast<long>(SvCUR(buf_sv));
            if (MY_CXT.trace_enabled)
                Perl_warn_nocontext("filter_read %d returned %d , returning %ld\n", idx, status,
                                    delivered ? delivered : static_cast<long>(status));
            // Our own entry, wherever it sits in the chain.
            if (have_filters(aTHX) && idx <= AvFILLp(PL_parser->rsfp_filters) &&
                AvARRAY(PL_parser->rsfp_filters)[idx] == my_sv)
                remove_filter_entry(aTHX_ idx);
            return status < 0 ? status : static_cast<I32>(delivered);
        }
    }
}

// filter_read([size]): the next stage appends a line (size 0) or up to size
// bytes to $_; returns its status.
XS_INTERNAL(xs_filter_read)
{
    dXSARGS;
    if (items > 1)
        croak_xs_usage(cv, "size=0");
    dXSTARG;
    dMY_CXT;
    const int size = items > 0 ? static_cast<int>(SvIV(ST(0))) : 0;
    const I32 status = FILTER_READ(MY_CXT.current_index + 1, DEFSV, size);
    XSprePUSH;
    PUSHi(static_cast<IV>(status));
    XSRETURN(1);
}

// real_import(object, perlmodule, coderef): installs a new filter on the
// source being compiled.
XS_INTERNAL(xs_real_import)
{
    dXSARGS;
    if (items != 3)
        croak_xs_usage(cv, "object, perlmodule, coderef");
    SV* const object = ST(0);
    const char* const perlmodule = SvPV_nolen(ST(1));
    const IV coderef = static_cast<IV>(static_cast<I32>(SvIV(ST(2))));

    SV* const sv = newSV(1);
    SvPOK_only(sv);
    // An empty string from the start: the buffer newSV hands out is not
    // initialised, and the trace prints it from its first byte.
    SvCUR_set(sv, 0);
    *SvPVX(sv) = '\0';
    // Outside a parse the parser takes nothing and leaves the scalar as it
    // is: no filter field may be written into it then.
    if (!filter_add(filter_call, sv)) {
        SvREFCNT_dec(sv);
        croak("Source::Relay::Call::real_import: no source is being compiled, "
              "so no filter can be installed");
    }
    IoBOTTOM_NAME(sv) = savepv(perlmodule);
    IoTOP_GV(sv) = reinterpret_cast<GV*>(newSVsv(object));
    sv_magicext(sv, nullptr, PERL_MAGIC_ext, &filter_data_vtbl, nullptr, 0);
    active(sv) = 1;
    pending_offset(sv) = 0;
    is_code_ref(sv) = coderef;
    empty_pending(sv);
    XSRETURN_EMPTY;
}

// filter_del(): switches off the filter whose Perl code is running; its
// text then passes through unchanged.
XS_INTERNAL(xs_filter_del)
{
    dXSARGS;
    if (items != 0)
        croak_xs_usage(cv, "");
    dMY_CXT;
    const int i = MY_CXT.current_index;
    if (have_filters(aTHX) && i >= 0 && i <= av_len(PL_parser->rsfp_filters)) {
        SV** const entry = av_fetch(PL_parser->rsfp_filters, i, 0);
        // Only an entry of this module carries the active field.
        if (entry && is_our_entry(*entry) && active(*entry))
            active(*entry) = 0;
    }
    XSRETURN_EMPTY;
}

// unimport(...): removes this module's filter that is last in the chain,
// the one the host would remove in a file.  Entries of others after it (the
// interpreter's own inside evalbytes) stay.
XS_INTERNAL(xs_unimport)
{
    dXSARGS;
    if (items > 0)
        (void)SvPV_nolen(ST(0));
    if (have_filters(aTHX)) {
        AV* const filters = PL_parser->rsfp_filters;
        for (SSize_t i = AvFILLp(filters); i >= 0; --i) {
            if (is_our_entry(AvARRAY(filters)[i])) {
                remove_filter_entry(aTHX_ i);
                break;
            }
        }
    }
    XSRETURN_EMPTY;
}

// Each new interpreter (a new thread) gets its own copy of the block.
XS_INTERNAL(xs_clone)
{
    dXSARGS;
    PERL_UNUSED_VAR(items);
    MY_CXT_CLONE;
    XSRETURN_EMPTY;
}

}  // namespace

XS_EXTERNAL(boot_Source__Relay__Call)
{
    dXSBOOTARGSXSAPIVERCHK;
    PERL_UNUSED_VAR(items);
    newXS_flags("Source::Relay::Call::filter_read", xs_filter_read, source_file, ";$", 0);
    newXS_flags("Source::Relay::Call::real_import", xs_real_import, source_file, "$$$", 0);
    newXS_flags("Source::Relay::Call::filter_del", xs_filter_del, source_file, "", 0);
    newXS_flags("Source::Relay::Call::unimport", xs_unimport, source_file, ";$@", 0);
    newXS_flags("Source::Relay::Call::CLONE", xs_clone, source_file, nullptr, 0);
    {
        MY_CXT_INIT;
        MY_CXT.trace_enabled = 0;
        MY_CXT.current_index = 0;
    }
    Perl_xs_boot_epilog(aTHX_ ax);
}
