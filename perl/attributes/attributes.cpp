// Native half of the package `attributes`: applies the built-in attributes
// of subroutines and variables and reports them back.  Hand-written XSUBs so
// that registration (prototypes, file names) is exactly as the package needs.
#define PERL_NO_GET_CONTEXT
#include <EXTERN.h>
#include <perl.h>
#include <XSUB.h>

#include <string_view>

namespace {

using namespace std::string_view_literals;

// The name a prototype message uses for a sub: its own name when it carries
// one, else its glob; a sub with neither is called by the anonymous name so
// that the host's message code never sees a null name.
SV *sub_name_for_messages(pTHX_ CV *sub)
{
    if (CvNAMED(sub) && CvNAME_HEK(sub))
        return sv_2mortal(newSVhek(CvNAME_HEK(sub)));
    if (GV *gv = CvGV(sub))
        return MUTABLE_SV(gv);
    return newSVpvs_flags("__ANON__", SVs_TEMP);
}

// "prototype(TEXT)": checks the text and sets it as the sub's prototype.
void set_prototype(pTHX_ CV *sub, SV *attr, std::string_view name)
{
    constexpr std::string_view opening = "prototype("sv;
    const std::string_view text = name.substr(opening.size(), name.size() - opening.size() - 1);
    if (name.back() != ')')
        croak("Unterminated attribute parameter in attribute list");
    const bool utf8 = SvUTF8(attr);
    SV *subname = sub_name_for_messages(aTHX_ sub);
    if (ckWARN(WARN_ILLEGALPROTO))
        Perl_validate_proto(aTHX_ subname,
                            newSVpvn_flags(text.data(), text.size(), SVs_TEMP | (utf8 ? SVf_UTF8 : 0)),
                            TRUE, FALSE);
    Perl_cv_ckproto_len_flags(aTHX_ sub, reinterpret_cast<const GV *>(subname), text.data(), text.size(),
                              utf8 ? SVf_UTF8 : 0);
    sv_setpvn(MUTABLE_SV(sub), text.data(), text.size());
    // sv_setpvn keeps an earlier UTF-8 flag: set it from this text alone.
    if (utf8)
        SvUTF8_on(MUTABLE_SV(sub));
    else
        SvUTF8_off(MUTABLE_SV(sub));
}

// Applies one attribute to a sub; true when it goes back to the caller.
bool apply_to_sub(pTHX_ CV *sub, SV *attr, std::string_view name, bool negated)
{
    if (name == "const"sv) {
        if (negated) {
            CvANONCONST_off(sub);
            return false;
        }
        // Only an anonymous prototype takes it silently; anything else is
        // told, though the flag is set all the same.
        const bool hand_back = (!CvANON(sub) || CvCLONED(sub)) && !CvANONCONST(sub);
        CvANONCONST_on(sub);
        return hand_back;
    }
    if (name == "method"sv) {
        if (negated)
            CvFLAGS(sub) &= ~CVf_METHOD;
        else
            CvFLAGS(sub) |= CVf_METHOD;
        return false;
    }
    if (name == "lvalue"sv) {
        // Changing an already compiled Perl sub cannot take effect: say so.
        const bool hand_back = !CvISXSUB(sub) && CvROOT(sub) && bool(CvLVALUE(sub)) == negated;
        if (negated)
            CvFLAGS(sub) &= ~CVf_LVALUE;
        else
            CvFLAGS(sub) |= CVf_LVALUE;
        return hand_back;
    }
    if (name.size() > 10 && name.starts_with("prototype("sv)) {
        set_prototype(aTHX_ sub, attr, name);
        return false;
    }
    return true;
}

// Applies one attribute to a variable; true when it goes back to the caller.
bool apply_to_variable(pTHX_ SV *var, std::string_view name, bool negated)
{
    if (name != "shared"sv)
        return true;
    if (negated)
        croak("A variable may not be unshared");
    SvSHARE(var);
    return false;
}

bool is_defined_reference(SV *sv)
{
    return SvOK(sv) && SvROK(sv);
}

XS(xs_modify_attrs)
{
    dXSARGS;
    if (items < 1 || !is_defined_reference(ST(0)))
        croak_xs_usage(cv, "@attributes");
    SV *referent = SvRV(ST(0));
    const bool is_sub = SvTYPE(referent) == SVt_PVCV;
    I32 handed_back = 0;
    for (I32 i = 1; i < items; ++i) {
        SV *attr = ST(i);
        STRLEN len;
        const char *pv = SvPV_const(attr, len);
        std::string_view name(pv, len);
        const bool negated = name.starts_with('-');
        if (negated)
            name.remove_prefix(1);
        const bool back = is_sub ? apply_to_sub(aTHX_ reinterpret_cast<CV *>(referent), attr, name, negated)
                                 : apply_to_variable(aTHX_ referent, name, negated);
        if (back)
            ST(handed_back++) = attr;
    }
    XSRETURN(handed_back);
}

XS(xs_fetch_attrs)
{
    dXSARGS;
    if (items != 1 || !is_defined_reference(ST(0)))
        croak_xs_usage(cv, "$reference");
    SV *referent = SvRV(ST(0));
    SP -= items;
    if (SvTYPE(referent) == SVt_PVCV) {
        const U32 flags = CvFLAGS(reinterpret_cast<CV *>(referent));
        if (flags & CVf_LVALUE)
            XPUSHs(newSVpvs_flags("lvalue", SVs_TEMP));
        if (flags & CVf_METHOD)
            XPUSHs(newSVpvs_flags("method", SVs_TEMP));
    }
    PUTBACK;
}

// The package a referent belongs to, or null when none has a name.
HV *guess_stash(pTHX_ SV *referent)
{
    HV *stash = nullptr;
    if (SvOBJECT(referent)) {
        stash = SvSTASH(referent);
    } else if (SvTYPE(referent) == SVt_PVCV) {
        CV *sub = reinterpret_cast<CV *>(referent);
        GV *gv = CvGV(sub);
        if (gv && SvTYPE(gv) == SVt_PVGV && GvSTASH(gv))
            stash = GvSTASH(gv);
        else
            stash = CvSTASH(sub);
    } else if (isGV_with_GP(referent) && GvGP(referent)) {
        GV *gv = reinterpret_cast<GV *>(referent);
        stash = GvSTASH(GvEGV(gv) ? GvEGV(gv) : gv);
    }
    return stash && HvNAME_HEK(stash) ? stash : nullptr;
}

XS(xs_guess_stash)
{
    dXSARGS;
    if (items != 1 || !is_defined_reference(ST(0)))
        croak_xs_usage(cv, "$reference");
    dXSTARG;
    // The target may still hold an earlier call's package: clear it.
    if (HV *stash = guess_stash(aTHX_ SvRV(ST(0))))
        Perl_sv_sethek(aTHX_ TARG, HvNAME_HEK(stash));
    else
        sv_set_undef(TARG);
    SvSETMAGIC(TARG);
    ST(0) = TARG;
    XSRETURN(1);
}

XS(xs_reftype)
{
    dXSARGS;
    if (items != 1)
        croak_xs_usage(cv, "$reference");
    SV *ref = ST(0);
    SvGETMAGIC(ref);
    if (!is_defined_reference(ref))
        croak_xs_usage(cv, "$reference");
    dXSTARG;
    sv_setpv(TARG, sv_reftype(SvRV(ref), 0));
    SvSETMAGIC(TARG);
    ST(0) = TARG;
    XSRETURN(1);
}

} // namespace

XS_EXTERNAL(boot_attributes)
{
    dXSBOOTARGSXSAPIVERCHK;
    PERL_UNUSED_VAR(items);
    static const char file[] = "attributes.cpp";
    Perl_newXS_deffile(aTHX_ "attributes::_modify_attrs", xs_modify_attrs);
    newXS_flags("attributes::_fetch_attrs", xs_fetch_attrs, file, "$", 0);
    newXS_flags("attributes::_guess_stash", xs_guess_stash, file, "$", 0);
    newXS_flags("attributes::reftype", xs_reftype, file, "$", 0);
    Perl_xs_boot_epilog(aTHX_ ax);
}
