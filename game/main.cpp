// Entry point of Zelto.
int main()
{
    return 0;
}
